// The scanner's token streams, line counts and buffer bound.
#include <unistd.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "parse_support.hh"

namespace {

// Indexed by token code minus 258, so the order must follow the codes: NEW_LINE is entry 9 and
// stands for code 267. The 41 entries cover 258 to 298, the same bounds that scan() checks before
// it indexes; a token added to the grammar has to be added here and there.
const char* const token_names[] = {
    "PACKAGE_NAME", "ARBITRARY_STRING", "IDENTIFIER", "NUMBER", "PREAMBLE", "PACKAGE",
    "PROPERTY", "DEPENDS", "VERSION", "NEW_LINE", "COMMA", "EQUALS", "NOT_EQUALS",
    "GREATER_EQUALS", "GREATER", "LESS_EQUALS", "LESS", "KEEP", "REQUEST", "OPEN_SQUARE",
    "CLOSE_SQUARE", "COLON", "CONFLICTS", "INSTALLED", "PROVIDES", "INSTALL", "REMOVE",
    "UPGRADE", "PIPE", "KEEP_NONE_TOKEN", "KEEP_VERSION_TOKEN", "KEEP_PACKAGE_TOKEN",
    "KEEP_FEATURE_TOKEN", "TRUE_BANG", "FALSE_BANG", "BOOL_TRUE", "BOOL_FALSE", "RECOMMENDS",
    "STRING_VALUE", "SIZE_DEF", "ATTR_DEF"};

// The token stream as words: NAME, NAME(text) for the text tokens, NAME#index for the
// registered properties. The final line number comes last as "@line".
std::string scan(const std::string& doc, const std::vector<std::string>& sizes = {},
                 const std::vector<std::string>& attrs = {}, size_t block_size = size_t{1} << 20) {
  std::istringstream in(doc);
  Lexer l(in, block_size);
  // The position in the list becomes the index in the output: with sizes {"a", "b"} a line "b: 1"
  // gives SIZE_DEF#1. Names have to be registered before the first call of next().
  for (const std::string& s : sizes) l.add_size_token(s.c_str());
  for (const std::string& a : attrs) l.add_attr_token(a.c_str());
  std::string words;
  YYSTYPE value;
  for (int n = 0;; ++n) {
    int code = l.next(value);
    if (code == 0) break;
    // The range test must come before the lookup, as it keeps the index inside token_names. The
    // count stops a scanner that never reaches the end of input. Either way the returned text
    // equals no expected stream, so the caller's comparison fails and shows the code.
    if (n > 10000 || code < 258 || code > 298) return "bad token " + std::to_string(code);
    std::string w = token_names[code - 258];
    // The text is copied before the next call of next(), so the words don't depend on how long the
    // lexer keeps it. STRING_VALUE is left out here and shows up as a bare word: the string cases
    // check where a string ends, not what it holds.
    if (code == PACKAGE_NAME || code == IDENTIFIER || code == NUMBER || code == ARBITRARY_STRING)
      w += "(" + std::string(value.text.text, value.text.length) + ")";
    else if (code == SIZE_DEF || code == ATTR_DEF)
      w += "#" + std::to_string(value.index);
    // A blank follows each word, so streams can be joined end to end, and a document without
    // tokens gives just "@1".
    words += w + " ";
  }
  EXPECT_EQ(l.next(value), 0) << "the end of input is reported on every later call";
  // Counting starts at 1 and grows with each newline read, so "package: a\n" ends at 2 although it
  // has one line of text.
  return words + "@" + std::to_string(l.get_current_line());
}

// The constructor lets a case leave out the trailing name lists; a case with attributes only
// passes {} for the sizes.
struct ScanCase {
  ScanCase(const char* w, std::string d, std::string t, std::vector<std::string> s = {},
           std::vector<std::string> a = {})
      : what(w), doc(std::move(d)), tokens(std::move(t)), sizes(std::move(s)), attrs(std::move(a)) {}
  const char* what;
  std::string doc;
  // The full result of scan(), with the closing "@line".
  std::string tokens;
  std::vector<std::string> sizes;  // registered size names
  std::vector<std::string> attrs;  // registered attribute names
};

// The documents fit in one default block of 1048576 bytes, so these cases fix the tokens
// themselves; the tests below compare block sizes.
TEST(Lexer, TokenStreams) {
  const std::string long_value(20000, 'x');
  // Skipped text gives no tokens but still counts lines: the comments case has five newlines and
  // ends at @6, and a newline inside a quoted string counts too. In the name classes case, a
  // lower-case letter followed by lower-case letters, digits or hyphens gives IDENTIFIER, digits
  // with an optional sign give NUMBER, and the other names give PACKAGE_NAME, so "a+" and "1a"
  // fall there.
  const ScanCase cases[] = {
      {"empty document", "", "@1"},
      {"keywords switch to the values mode",
       "package: a\nversion: 3\ndepends: b\nconflicts: c\nprovides: d\nrecommends: e\n"
       "install: f\nremove: g\nupgrade: h\n",
       "PACKAGE IDENTIFIER(a) NEW_LINE VERSION NUMBER(3) NEW_LINE DEPENDS IDENTIFIER(b) NEW_LINE "
       "CONFLICTS IDENTIFIER(c) NEW_LINE PROVIDES IDENTIFIER(d) NEW_LINE RECOMMENDS IDENTIFIER(e) "
       "NEW_LINE INSTALL IDENTIFIER(f) NEW_LINE REMOVE IDENTIFIER(g) NEW_LINE UPGRADE "
       "IDENTIFIER(h) NEW_LINE @10"},
      {"continuation line joins the values", "package: a\n b\n",
       "PACKAGE IDENTIFIER(a) IDENTIFIER(b) NEW_LINE @3"},
      {"name classes",
       "depends: abc a-b-1 + - -12 +3 1a Abc a.b %3a (x) @/ a+ 007\n",
       "DEPENDS IDENTIFIER(abc) IDENTIFIER(a-b-1) PACKAGE_NAME(+) PACKAGE_NAME(-) NUMBER(-12) "
       "NUMBER(+3) PACKAGE_NAME(1a) PACKAGE_NAME(Abc) PACKAGE_NAME(a.b) PACKAGE_NAME(%3a) "
       "PACKAGE_NAME((x)) PACKAGE_NAME(@/) PACKAGE_NAME(a+) NUMBER(007) NEW_LINE @2"},
      {"operators and punctuation", "depends: a=1,b!=2|c>=3 d>4 e<=5 f<6 [ ] :\n",
       "DEPENDS IDENTIFIER(a) EQUALS NUMBER(1) COMMA IDENTIFIER(b) NOT_EQUALS NUMBER(2) PIPE "
       "IDENTIFIER(c) GREATER_EQUALS NUMBER(3) IDENTIFIER(d) GREATER NUMBER(4) IDENTIFIER(e) "
       "LESS_EQUALS NUMBER(5) IDENTIFIER(f) LESS NUMBER(6) OPEN_SQUARE CLOSE_SQUARE COLON "
       "NEW_LINE @2"},
      {"operator at the end of input", "depends: a >", "DEPENDS IDENTIFIER(a) GREATER @1"},
      {"bang words", "depends: true! false! true false!x\n",
       "DEPENDS TRUE_BANG FALSE_BANG IDENTIFIER(true) FALSE_BANG IDENTIFIER(x) NEW_LINE @2"},
      {"strings, escaped quotes and newlines inside",
       "depends: \"a b\" \"x\\\"y\" \"l1\nl2\"\n",
       "DEPENDS STRING_VALUE STRING_VALUE STRING_VALUE NEW_LINE @3"},
      {"unfinished string ends at its last escaped quote", "depends: \"a\\\"b",
       "DEPENDS STRING_VALUE IDENTIFIER(b) @1"},
      {"keep values", "keep: version\nkeep: package\nkeep: feature\nkeep: none\n",
       "KEEP KEEP_VERSION_TOKEN NEW_LINE KEEP KEEP_PACKAGE_TOKEN NEW_LINE KEEP "
       "KEEP_FEATURE_TOKEN NEW_LINE KEEP KEEP_NONE_TOKEN NEW_LINE @5"},
      {"installed values", "installed: true\ninstalled:  false\n",
       "INSTALLED BOOL_TRUE NEW_LINE INSTALLED BOOL_FALSE NEW_LINE @3"},
      {"preamble and request lines keep their rest to themselves",
       "preamble: x, y: [z]\nrequest: 0.5 \"q\"\n", "PREAMBLE NEW_LINE REQUEST NEW_LINE @3"},
      {"preamble without the blank", "preamble:\n", "PREAMBLE NEW_LINE @2"},
      {"comments, empty lines and leading blanks are skipped",
       "# a comment\n\n\n \t package: a\n#x\n", "PACKAGE IDENTIFIER(a) NEW_LINE @6"},
      {"an unregistered property is skipped with its continuation lines",
       "property: a: int, b: string\nname: x y\n  z\n w\npackage: a\n",
       "PACKAGE IDENTIFIER(a) NEW_LINE @6"},
      {"a skipped property of any length", "description: " + long_value + "\n " + long_value +
       "\npackage: a\n", "PACKAGE IDENTIFIER(a) NEW_LINE @4"},
      {"registered size property", "installedsize: 12\nversion: 3\n",
       "SIZE_DEF#0 NUMBER(12) NEW_LINE VERSION NUMBER(3) NEW_LINE @3",
       {"installedsize", "version"}},
      {"second registered size", "b: 1\na: 2\n", "SIZE_DEF#1 NUMBER(1) NEW_LINE SIZE_DEF#0 NUMBER(2) NEW_LINE @3",
       {"a", "b"}},
      {"size names are compared before attribute names", "x: 1\n", "SIZE_DEF#0 NUMBER(1) NEW_LINE @2",
       {"x"}, {"x"}},
      {"attribute values run to a blank, tab included",
       "source: gcc-12.2\tx\nsourceversion: 5421\n",
       "ATTR_DEF#0 ARBITRARY_STRING(gcc-12.2\tx) NEW_LINE ATTR_DEF#1 ARBITRARY_STRING(5421) "
       "NEW_LINE @3",
       {}, {"source", "sourceversion"}},
      {"attribute value at the end of input", "source: s", "ATTR_DEF#0 ARBITRARY_STRING(s) @1",
       {}, {"source"}},
      {"keywords win over registered names", "version: 1\n", "VERSION NUMBER(1) NEW_LINE @2",
       {"version"}, {"version"}},
      {"last line without newline", "package: a\nversion: 3", "PACKAGE IDENTIFIER(a) NEW_LINE VERSION NUMBER(3) @2"},
      {"newline then end of input", "depends: a\n", "DEPENDS IDENTIFIER(a) NEW_LINE @2"},
  };
  for (const ScanCase& c : cases) EXPECT_EQ(scan(c.doc, c.sizes, c.attrs), c.tokens) << c.what;
}

// Lexemes straddle the block ends at every offset: the stream is the same as in one piece.
TEST(Lexer, BlockEndsDoNotChangeTheStream) {
  // Must hold exactly ten newlines, the blank line at the end included, because the loop below
  // adds ten lines for each copy.
  const std::string stanza =
      "package: libgcc-12-dev-mips-cross%3aamd64\nversion: 26419\n"
      "depends: gcc-12-cross-base-mipsen%3aamd64 = 26419 , libgcc-s1-mips-cross%3aamd64 >= 26419\n"
      "# a comment line\nsource: gcc-12-cross-mipsen\ndescription: skipped\n continued\n"
      "installed: true\nkeep: version\n\n";
  // The comment, the unregistered description with its continuation line and the empty line leave
  // no trace here. The blank at the end lets copies be appended to each other.
  const std::string expected_one =
      "PACKAGE PACKAGE_NAME(libgcc-12-dev-mips-cross%3aamd64) NEW_LINE VERSION NUMBER(26419) "
      "NEW_LINE DEPENDS PACKAGE_NAME(gcc-12-cross-base-mipsen%3aamd64) EQUALS NUMBER(26419) "
      "COMMA PACKAGE_NAME(libgcc-s1-mips-cross%3aamd64) GREATER_EQUALS NUMBER(26419) NEW_LINE "
      "ATTR_DEF#0 ARBITRARY_STRING(gcc-12-cross-mipsen) NEW_LINE INSTALLED BOOL_TRUE NEW_LINE "
      "KEEP KEEP_VERSION_TOKEN NEW_LINE ";
  // With a block of 1 each byte ends a block; the larger sizes cut at scattered places.
  for (size_t block : {1, 2, 3, 7, 16, 61}) {
    for (size_t pad = 0; pad < 20; ++pad) {
      // The prefix yields no tokens and only shifts the stanzas against the block ends. For pad 4
      // it is "#pppp", its newline and two empty lines.
      std::string doc = "#" + std::string(pad, 'p') + "\n" + std::string(pad % 3 + 1, '\n');
      // The starting line, the comment's newline and the empty lines: pad 4 gives 1 + 1 + 2 = 4,
      // and three stanzas bring the final line to 34.
      int lines = 1 + 1 + static_cast<int>(pad % 3 + 1);
      std::string tokens;
      // Repeating the stanza also checks that the scanner is back in its starting state after the
      // last line of a stanza.
      for (int i = 0; i < 3; ++i) {
        doc += stanza;
        tokens += expected_one;
        lines += 10;
      }
      EXPECT_EQ(scan(doc, {}, {"source"}, block), tokens + "@" + std::to_string(lines))
          << "block " << block << ", pad " << pad;
    }
  }
}

// Skipped text is never held, so it may be of any length; a lexeme may be long too.
TEST(Lexer, LongLinesAndRunsAreRead) {
  // Far longer than the small block of 1000 bytes, yet below Lexer::kMaxLexeme, since the package
  // name case has to be held whole.
  const std::string big(300000, 'c');
  const struct {
    const char* what;
    std::string doc;
    std::string tokens;
  } cases[] = {
      {"comment line", "#" + big + "\npackage: b\n", "PACKAGE IDENTIFIER(b) NEW_LINE @3"},
      {"empty lines", std::string(300000, '\n') + "package: b\n", "PACKAGE IDENTIFIER(b) NEW_LINE @300002"},
      {"blanks", std::string(300000, ' ') + "package: b\n", "PACKAGE IDENTIFIER(b) NEW_LINE @2"},
      {"request line", "request: " + big + "\n", "REQUEST NEW_LINE @2"},
      {"preamble line", "preamble: " + big + "\n", "PREAMBLE NEW_LINE @2"},
      {"package name", "package: " + big + "\n", "PACKAGE IDENTIFIER(" + big + ") NEW_LINE @2"},
  };
  // The small block forces some 300 refills for each document, while the large one takes it in a
  // single piece; both must give the same stream.
  for (const auto& c : cases)
    for (size_t block : {size_t{1000}, size_t{1} << 20}) EXPECT_EQ(scan(c.doc, {}, {}, block), c.tokens) << c.what;
}

// The scanner ends the process with status 1 on such input, so each scan runs in a child process
// that EXPECT_EXIT starts.
TEST(LexerDeathTest, MalformedTextEndsTheRun) {
  // One byte over the limit. The expected message spells the limit out as a number, so it has to
  // change together with kMaxLexeme.
  const std::string huge(Lexer::kMaxLexeme + 1, 'n');
  const struct {
    const char* what;
    std::string doc;
    // Searched for as a regular expression, so an empty one matches whatever is written and leaves
    // only the exit status to check.
    const char* message;  // on standard error
  } cases[] = {
      {"a name longer than the scanner holds", "package: a\n\npackage: " + huge + "\n",
       "OUT OF BUFFER SPACE: line 3 holds a token of more than 1048576 bytes"},
      {"a property name cut off by the end of the input", "package: a\npacka", ""},
      {"a keyword without its blank at the end of the input", "package: a\ninstall:", ""},
  };
  // The result of scan() is dropped: if it returns instead of exiting, the assertion fails.
  for (const auto& c : cases) EXPECT_EXIT(scan(c.doc), testing::ExitedWithCode(1), c.message) << c.what;
}

// `text` as an extended regular expression that matches exactly it.
std::string exactly(const std::string& text) {
  // The death test accepts a match anywhere in the output; the anchors rule out text before or
  // after the message.
  std::string re = "^";
  for (char ch : text) {
    // Escapes the characters with a meaning in a regular expression: "a.b" becomes "^a\.b$", which
    // no longer matches "axb".
    if (std::string(".[]{}()\\*+?|^$").find(ch) != std::string::npos) re += '\\';
    re += ch;
  }
  return re + "$";
}

// A character the scanner cannot read: one whole line on standard output, the line
// number and the text of the last token, also when that token was kept across a refill
// (the small blocks) and when it is the newline that ended its line.
TEST(LexerDeathTest, ScannerErrorIsOneWholeLine) {
  // Long enough to span many refills with the blocks of 1, 2 and 7 bytes, so the message shows
  // whether the last token's text survived them whole.
  const std::string name(3000, 'n');
  const struct {
    const char* what;
    std::string doc;
    // The line number, a colon and the last token's text. That text is empty when there was no
    // token or the last one was a newline, and it includes the blank that belongs to a keyword, as
    // in "keep: ".
    std::string message;  // the whole of standard output
  } cases[] = {
      {"no token before", "Package: a\n", "LEXER ERROR: 1:\n"},
      {"the newline is the last token", "package: a\nversion:1\n", "LEXER ERROR: 2:\n"},
      {"a carriage return after a name", "package: a\r\nversion: 1\n", "LEXER ERROR: 1:a\n"},
      {"an underscore in a name", "package: a\nversion: 1\ndepends: b_c\n", "LEXER ERROR: 3:b\n"},
      {"after a keyword", "package: a\nkeep: always\n", "LEXER ERROR: 2:keep: \n"},
      {"after a long name", "package: " + name + "#\n", "LEXER ERROR: 1:" + name + "\n"},
      {"a string over two lines is kept as it is", "depends: \"x\ny\" _\n", "LEXER ERROR: 2:\"x\ny\"\n"},
      {"at the end of the input", "package: a\npacka", "LEXER ERROR: 2:\n"},
  };
  // EXPECT_EXIT looks only at standard error, so the child points descriptor 1 there before it
  // scans; the test's own standard output is untouched. Anything else the child wrote to either
  // stream would break the exact match.
  for (const auto& c : cases)
    for (size_t block : {size_t{1}, size_t{2}, size_t{7}, size_t{1} << 20})
      EXPECT_EXIT(
          {
            dup2(2, 1);  // the message, written to standard output, where the test sees it
            scan(c.doc, {}, {}, block);
          },
          testing::ExitedWithCode(1), exactly(c.message))
          << c.what << ", block " << block;
}

}  // namespace
