// The grammar driven by the real scanner, with a recording Parser: callbacks in document
// order with what they were handed, syntax-error messages, and name interning.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "parse_support.hh"
#include "recording_parser.hh"

namespace {

// Puts each event on its own line, the last one included, so an expected text needs a newline
// after its final event and an empty list gives an empty string. A whole run can then be compared
// as one string, which checks order and count together.
std::string joined(const std::vector<std::string>& events) {
  std::string s;
  for (const std::string& e : events) s += e + "\n";
  return s;
}

// One document takes the grammar through stanza, preamble and request lines; a callback that is
// missing, extra or out of order changes the joined text.
TEST(Grammar, CallbacksInDocumentOrder) {
  // The preamble and its property line leave no event, and neither does the text after "request:".
  // Package 1a begins with a digit, so it checks that such a name is still read as a name.
  const std::string doc =
      "preamble: \nproperty: installedsize: int\n\n"
      "package: a\nversion: 3\ndepends: b | c >= 2, d\ndepends: e != 1\n"
      "provides: f, g = 3\nconflicts: a, h < 4\nrecommends: i <= 9 | j > 1\n"
      "keep: package\ninstalled: true\ninstalledsize: 1024\nsource: src-a\n"
      "package: b\nversion: 2\ndepends: true!\nrecommends: false!\ninstalled: false\n"
      "conflicts: \nprovides: \nkeep: feature\n\n\n"
      "package: 1a\nversion: 1\n\n"
      "request: x\ninstall: a = 3, b\ninstall: c\nremove: d\nupgrade: e > 1\nupgrade: \n\n";
  // Two depends lines stay two events. "true!" arrives as a formula with no clauses, printed as a
  // bare "depends", while "false!" arrives as one empty clause, printed as "()". Empty conflicts,
  // provides and upgrade lines still make their callback. close_universe comes after the last
  // stanza and before the first request line.
  const std::string expected =
      "package a\nversion 3\ndepends b | c>=2 & d\ndepends e!=1\nprovides f, g=3\n"
      "conflicts a, h<4\nrecommends i<=9 | j>1\nkeep 2\ninstalled true\nsize 0 1024\n"
      "attr 0 src-a\nclose_package\n"
      "package b\nversion 2\ndepends\nrecommends ()\ninstalled false\nconflicts\n"
      "provides\nkeep 3\nclose_package\n"
      "package 1a\nversion 1\nclose_package\nclose_universe\n"
      "install a=3, b\ninstall c\nremove d\nupgrade e>1\nupgrade\nclose_input\n";
  RecordingParser p;
  // The lists register the size names and the attribute names; the callbacks get a position in
  // them, not the name. So "installedsize: 1024" is recorded as "size 0 1024" and "source: src-a"
  // as "attr 0 src-a".
  ParseOutcome r = parse_document(doc, p, {"installedsize"}, {"source"});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(joined(p.events), expected);
}

TEST(Grammar, LooseLayoutsAreAccepted) {
  const struct {
    const char* what;
    std::string doc;
    std::string events;
  } cases[] = {
      {"only a request", "request: \n", "close_universe\nclose_input\n"},
      {"no empty line between stanzas, no newline at the end",
       "package: a\nversion: 1\npackage: b\nversion: 2\nrequest: \ninstall: a",
       "package a\nversion 1\nclose_package\npackage b\nversion 2\nclose_package\nclose_universe\n"
       "install a\nclose_input\n"},
      {"stanza line without newline before the end", "package: a\nversion: 1",
       "package a\nversion 1\nclose_package\nclose_universe\n"},
      {"empty lines after the request", "request: \n\n\n", "close_universe\nclose_input\n"},
  };
  for (const auto& c : cases) {
    RecordingParser p;
    // The outcome is not compared here: the row "package: a\nversion: 1" has no request, so its
    // events stop at close_universe without a close_input. The end of the text still closes its
    // stanza.
    parse_document(c.doc, p);
    EXPECT_EQ(joined(p.events), c.events) << c.what;
  }
}

TEST(Grammar, SyntaxErrorsNameTheLineAndTheExpectedTokens) {
  const struct {
    const char* what;
    std::string doc;
    std::string message;  // the whole standard output
    // Shows how far the callbacks got before the error. A stanza broken off inside stays at
    // "package a" with no close_package, while close_universe is already made when the request is
    // found missing, even for an empty document.
    std::string last_event;
  } cases[] = {
      {"empty document", "",
       "ERROR(PARSER): 1: syntax error, unexpected end of file, expecting REQUEST\n",
       "close_universe"},
      {"stanzas without a request", "package: a\nversion: 1\n",
       "ERROR(PARSER): 3: syntax error, unexpected end of file, expecting REQUEST\n",
       "close_universe"},
      {"version that is a word", "package: a\nversion: x\n",
       "ERROR(PARSER): 2: syntax error, unexpected IDENTIFIER, expecting NUMBER\n", "package a"},
      {"depends with nothing after it", "package: a\ndepends: \n",
       "ERROR(PARSER): 3: syntax error, unexpected NEW_LINE\n", "package a"},
      {"attribute without a value", "package: a\nsource: \n",
       "ERROR(PARSER): 3: syntax error, unexpected NEW_LINE, expecting PACKAGE_NAME or "
       "ARBITRARY_STRING or IDENTIFIER or NUMBER\n",
       "package a"},
      {"feature with an order operator", "package: a\nprovides: f > 1\n",
       "ERROR(PARSER): 2: syntax error, unexpected GREATER, expecting end of file or NEW_LINE\n",
       "package a"},
      {"alternatives in a conflicts line", "package: a\nconflicts: b | c\n",
       "ERROR(PARSER): 2: syntax error, unexpected PIPE, expecting end of file or NEW_LINE\n",
       "package a"},
      {"alternatives in a request line", "request: \ninstall: b | c\n",
       "ERROR(PARSER): 2: syntax error, unexpected PIPE, expecting end of file or NEW_LINE\n",
       "close_universe"},
      {"second preamble", "preamble: \npreamble: \n",
       "ERROR(PARSER): 2: syntax error, unexpected PREAMBLE, expecting REQUEST\n",
       "close_universe"},
      {"stanza after the request", "request: \npackage: z\n",
       "ERROR(PARSER): 2: syntax error, unexpected PACKAGE, expecting end of file\n",
       "close_universe"},
      {"property after the request", "request: \ninstall: a\nversion: 1\n",
       "ERROR(PARSER): 3: syntax error, unexpected VERSION, expecting end of file\n",
       "install a"},
      {"two names on a package line", "package: a\n b\n",
       "ERROR(PARSER): 2: syntax error, unexpected IDENTIFIER, expecting end of file or NEW_LINE\n",
       "package a"},
      {"tokens no rule uses", "package: a\ndepends: [b]\n",
       "ERROR(PARSER): 2: syntax error, unexpected OPEN_SQUARE\n", "package a"},
      {"a string value", "package: a\ndepends: \"b\"\n",
       "ERROR(PARSER): 2: syntax error, unexpected STRING_VALUE\n", "package a"},
      {"truncated formula", "package: a\ndepends: b |",
       "ERROR(PARSER): 2: syntax error, unexpected end of file, expecting PACKAGE_NAME or "
       "IDENTIFIER or NUMBER\n",
       "package a"},
      {"a property before any stanza", "version: 1\n",
       "ERROR(PARSER): 1: syntax error, unexpected VERSION, expecting REQUEST\n",
       "close_universe"},
  };
  for (const auto& c : cases) {
    RecordingParser p;
    // "source" is registered for the row that gives this attribute no value.
    ParseOutcome r = parse_document(c.doc, p, {}, {"source"});
    EXPECT_EQ(r.result, 1) << c.what;
    EXPECT_EQ(r.out, c.message) << c.what;
    // Calling back() on an empty vector is undefined, so a run without events compares as "",
    // which fails because each row expects an event.
    EXPECT_EQ(p.events.empty() ? "" : p.events.back(), c.last_event) << c.what;
  }
}

// Every occurrence of a name text is one stored string; different texts never share one.
TEST(Grammar, NamesAreInterned) {
  // The names a, b and c recur on package, depends, provides, conflicts and install lines, so
  // sharing is checked across different kinds of line.
  const std::string doc =
      "package: a\nversion: 1\ndepends: b, c | a\nprovides: b\n"
      "package: b\nversion: 1\nconflicts: a\n"
      "request: \ninstall: c, a\n";
  RecordingParser p;
  ASSERT_EQ(parse_document(doc, p).result, 0);
  std::map<std::string, const InternedName*> entry_of;
  for (const Name& n : p.names) {
    // emplace leaves an existing key alone and returns its element, so each later occurrence is
    // compared with the entry seen first for that text.
    auto it = entry_of.emplace(n.str(), n.entry()).first;
    EXPECT_EQ(it->second, n.entry()) << n.str() << " is stored twice";
  }
  EXPECT_EQ(entry_of.size(), 3u);
  // Counts the table itself: a second copy of a text would show here even if no recorded name
  // pointed to it.
  EXPECT_EQ(p.name_table.size(), 3u);
  EXPECT_NE(entry_of["a"], entry_of["b"]);
}

}  // namespace
