#include "frontend/lexer.hh"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#include "cudf_parser.hh"
#include "util/run_control.hh"

Lexer* lexer = nullptr;
const char* token_start = nullptr;
unsigned token_length = 0;
size_t stop = 0;

int yylex() { return lexer->yylex_internal(); }
int get_current_line() { return lexer ? lexer->get_current_line() : 0; }

namespace {

inline bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }
inline bool is_identifier_char(char c) { return is_lower(c) || is_digit(c) || c == '-'; }

// Characters of a name in the values mode.
struct NameChars {
  bool table[256];
  NameChars() : table() {
    for (int c = 'a'; c <= 'z'; ++c) table[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = true;
    for (int c = '0'; c <= '9'; ++c) table[c] = true;
    for (const char* s = "%@()+-./"; *s; ++s) table[static_cast<unsigned char>(*s)] = true;
  }
  bool operator()(char c) const { return table[static_cast<unsigned char>(c)]; }
};
const NameChars is_name_char;

struct Keyword {
  const char* text;  // the name with ": "
  size_t length;
  int code;
};

// The keywords win over a registered property of the same name.
const Keyword keywords[] = {
    {"conflicts: ", 11, CONFLICTS}, {"depends: ", 9, DEPENDS},     {"install: ", 9, INSTALL},
    {"installed: ", 11, INSTALLED}, {"keep: ", 6, KEEP},           {"package: ", 9, PACKAGE},
    {"provides: ", 10, PROVIDES},   {"recommends: ", 12, RECOMMENDS}, {"remove: ", 8, REMOVE},
    {"upgrade: ", 9, UPGRADE},      {"version: ", 9, VERSION},
};

bool same(const char* p, size_t length, const char* text) {
  return strlen(text) == length && memcmp(p, text, length) == 0;
}

int classify_name(const char* p, size_t n) {
  if (is_lower(p[0])) {
    size_t i = 1;
    while (i < n && is_identifier_char(p[i])) ++i;
    if (i == n) return IDENTIFIER;
  }
  size_t i = (p[0] == '+' || p[0] == '-') ? 1 : 0;
  if (i == n) return PACKAGE_NAME;  // a lone sign
  while (i < n && is_digit(p[i])) ++i;
  return i == n ? NUMBER : PACKAGE_NAME;
}

const char* const keep_words[4] = {"feature", "none", "package", "version"};
const int keep_codes[4] = {KEEP_FEATURE_TOKEN, KEEP_NONE_TOKEN, KEEP_PACKAGE_TOKEN,
                           KEEP_VERSION_TOKEN};
const char* const bool_words[4] = {"true", "false", nullptr, nullptr};
const int bool_codes[4] = {BOOL_TRUE, BOOL_FALSE, 0, 0};

}  // namespace

Lexer::Lexer(std::istream& input) : stream(input) {
  // Output written so far must not be overtaken by what the separate buffers hold later.
  std::cout.flush();
  fflush(stdout);
  std::ios_base::sync_with_stdio(false);
}

Lexer::~Lexer() {
  for (char* t : attr_tokens) free(t);
  for (char* t : size_tokens) free(t);
}

char* Lexer::mkstring(const char* text, unsigned length) {
  char* s = static_cast<char*>(malloc(length + 1));
  if (!s) throw std::bad_alloc();  // an internal failure: the terminate handler reports it
  memcpy(s, text, length);
  s[length] = '\0';
  return s;
}

namespace {
char* property_token(const char* name, size_t& length) {
  size_t n = strlen(name);
  char* t = static_cast<char*>(malloc(n + 3));
  memcpy(t, name, n);
  memcpy(t + n, ": ", 3);
  length = n + 2;
  return t;
}
}  // namespace

void Lexer::add_size_token(const char* name) {
  size_t length;
  size_tokens.push_back(property_token(name, length));
  size_token_lengths.push_back(length);
}

void Lexer::add_attr_token(const char* name) {
  size_t length;
  attr_tokens.push_back(property_token(name, length));
  attr_token_lengths.push_back(length);
}

void Lexer::refill() {
  need_refill = false;
  size_t free_space = kBufferSize - kept;
  if (free_space == 0) {
    std::cerr << "OUT OF BUFFER SPACE" << std::endl;
    end_run(1);
  }
  size_t got = 0;
  if (!eof_seen) {
    stream.read(buffer + kept, static_cast<std::streamsize>(free_space));
    got = static_cast<size_t>(stream.gcount());
    // A short read is the end of the stream; a read error counts as the end too.
    if (got < free_space || !stream) eof_seen = true;
  }
  data_end = kept + got;
  position = 0;
  lexeme_start = 0;
}

int Lexer::yylex_internal() {
  if (done) return 0;
  for (;;) {
    if (need_refill) refill();
    while (position < data_end) {
      lexeme_start = position;
      switch (scan()) {
        case GOT_TOKEN:
          last_length = position - lexeme_start;
          memcpy(last_text, buffer + lexeme_start, last_length);
          token_start = last_text;
          token_length = static_cast<unsigned>(last_length);
          stop = position;
          return token;
        case SKIPPED:
          break;
        case NEED_MORE:
          // Keep the open lexeme and scan it again once more data is behind it.
          kept = data_end - lexeme_start;
          memmove(buffer, buffer + lexeme_start, kept);
          need_refill = true;
          break;
        case DROPPED:
          done = true;
          return 0;
        case FAILED:
          fail();
      }
      if (need_refill) break;
    }
    if (need_refill) continue;
    // The data ran out between lexemes.
    if (eof_seen) {
      done = true;
      return 0;
    }
    kept = 0;
    need_refill = true;
  }
}

void Lexer::fail() {
  printf("LEXER ERROR: %d:", line);
  fwrite(last_text, 1, last_length, stdout);
  end_run(1);
}

Lexer::Step Lexer::give(int code, const char* lexeme_end, Mode next) {
  token = code;
  position = static_cast<size_t>(lexeme_end - buffer);
  state = next;
  return GOT_TOKEN;
}

Lexer::Step Lexer::scan() {
  const char* p = buffer + position;
  const char* end = buffer + data_end;
  switch (state) {
    case LINE_START:
      return scan_line_start(p, end);
    case VALUES:
      return scan_values(p, end);
    case KEEP_MODE:
      return scan_word_value(p, end, keep_words, keep_codes);
    case INSTALLED_MODE:
      return scan_word_value(p, end, bool_words, bool_codes);
    case ATTR_VALUE:
      return scan_attr_value(p, end);
    case SKIP_LINE: {
      const char* nl = static_cast<const char*>(memchr(p, '\n', end - p));
      if (!nl) {
        position = data_end;
        return SKIPPED;
      }
      ++line;
      position = static_cast<size_t>(nl + 1 - buffer);
      state = SKIP_NEWLINE;
      return SKIPPED;
    }
    case SKIP_NEWLINE:
      // A blank after the newline continues the skipped property; anything else starts
      // the next line and is scanned in the line-start mode.
      if (*p == ' ') {
        ++position;
        state = SKIP_LINE;
      } else {
        state = LINE_START;
      }
      return SKIPPED;
  }
  return FAILED;
}

Lexer::Step Lexer::scan_line_start(const char* p, const char* end) {
  const char c = *p;
  const char* q = p + 1;
  if (is_blank(c) || c == '\n') {
    // A run of blanks, or of empty lines, is one (skipped) lexeme.
    const bool newlines = c == '\n';
    while (q < end && (newlines ? *q == '\n' : is_blank(*q))) ++q;
    if (q == end && !eof_seen) return NEED_MORE;
    if (newlines) line += static_cast<int>(q - p);
    position = static_cast<size_t>(q - buffer);
    return SKIPPED;
  }
  if (c == '#') {
    const char* nl = static_cast<const char*>(memchr(p, '\n', end - p));
    if (!nl) return eof_seen ? DROPPED : NEED_MORE;
    ++line;
    position = static_cast<size_t>(nl + 1 - buffer);
    return SKIPPED;
  }
  if (!is_lower(c)) return FAILED;
  while (q < end && is_identifier_char(*q)) ++q;
  if (q == end) return eof_seen ? DROPPED : NEED_MORE;
  if (*q != ':') return FAILED;
  const size_t word_length = static_cast<size_t>(q - p);
  ++q;
  const bool preamble = same(p, word_length, "preamble");
  if (!preamble) {
    if (q == end) return eof_seen ? DROPPED : NEED_MORE;
    if (*q != ' ') return FAILED;
    ++q;
  }
  if (preamble || same(p, word_length, "request")) {
    // The rest of the line is part of the token and ignored.
    const char* nl = static_cast<const char*>(memchr(q, '\n', end - q));
    if (!nl) {
      if (!eof_seen) return NEED_MORE;
      nl = end;
    }
    return give(preamble ? PREAMBLE : REQUEST, nl, VALUES);
  }
  const size_t length = static_cast<size_t>(q - p);
  for (const Keyword& k : keywords) {
    if (k.length == length && memcmp(p, k.text, length) == 0) {
      Mode next = k.code == INSTALLED ? INSTALLED_MODE : k.code == KEEP ? KEEP_MODE : VALUES;
      return give(k.code, q, next);
    }
  }
  for (size_t i = 0; i < size_tokens.size(); ++i) {
    if (size_token_lengths[i] == length && memcmp(p, size_tokens[i], length) == 0) {
      yylval.index = i;
      return give(SIZE_DEF, q, VALUES);
    }
  }
  for (size_t i = 0; i < attr_tokens.size(); ++i) {
    if (attr_token_lengths[i] == length && memcmp(p, attr_tokens[i], length) == 0) {
      yylval.index = i;
      return give(ATTR_DEF, q, ATTR_VALUE);
    }
  }
  // A property nobody asked for: the rest of it streams past unbuffered.
  position = static_cast<size_t>(q - buffer);
  state = SKIP_LINE;
  return SKIPPED;
}

// A newline in the values, keep and installed modes: a blank after it continues the line.
Lexer::Step Lexer::scan_newline(const char* p, const char* end) {
  if (p + 1 == end) {
    if (!eof_seen) return NEED_MORE;
  } else if (p[1] == ' ') {
    ++line;
    position += 2;
    return SKIPPED;
  }
  ++line;
  return give(NEW_LINE, p + 1, LINE_START);
}

Lexer::Step Lexer::scan_values(const char* p, const char* end) {
  const char c = *p;
  switch (c) {
    case ' ':
    case '\t':
      ++position;
      return SKIPPED;
    case '\n':
      return scan_newline(p, end);
    case ',': return give(COMMA, p + 1, VALUES);
    case ':': return give(COLON, p + 1, VALUES);
    case '=': return give(EQUALS, p + 1, VALUES);
    case '|': return give(PIPE, p + 1, VALUES);
    case '[': return give(OPEN_SQUARE, p + 1, VALUES);
    case ']': return give(CLOSE_SQUARE, p + 1, VALUES);
    case '!':
      if (p + 1 == end) return eof_seen ? FAILED : NEED_MORE;
      return p[1] == '=' ? give(NOT_EQUALS, p + 2, VALUES) : FAILED;
    case '>':
    case '<': {
      if (p + 1 == end && !eof_seen) return NEED_MORE;
      const bool with_equals = p + 1 < end && p[1] == '=';
      const int code = c == '>' ? (with_equals ? GREATER_EQUALS : GREATER)
                                : (with_equals ? LESS_EQUALS : LESS);
      return give(code, p + (with_equals ? 2 : 1), VALUES);
    }
    case '"': {
      // The longest of two forms: up to the first quote, or with \" standing for a quote.
      // A quote after a backslash may end the string or be part of it; any other quote
      // ends it. Without a closing quote, the string ends at the last escaped quote.
      const char* last_escaped = nullptr;
      for (const char* q = p + 1; q < end; ++q) {
        if (*q != '"') continue;
        if (q[-1] == '\\' && q - 1 > p) {
          last_escaped = q + 1;
          continue;
        }
        for (const char* r = p; r <= q; ++r) line += *r == '\n';
        return give(STRING_VALUE, q + 1, VALUES);
      }
      if (!eof_seen) return NEED_MORE;
      if (!last_escaped) return FAILED;
      for (const char* r = p; r < last_escaped; ++r) line += *r == '\n';
      return give(STRING_VALUE, last_escaped, VALUES);
    }
    default:
      break;
  }
  if (!is_name_char(c)) return FAILED;
  const char* q = p + 1;
  while (q < end && is_name_char(*q)) ++q;
  if (q == end && !eof_seen) return NEED_MORE;
  const size_t n = static_cast<size_t>(q - p);
  if (q < end && *q == '!') {
    if (same(p, n, "true")) return give(TRUE_BANG, q + 1, VALUES);
    if (same(p, n, "false")) return give(FALSE_BANG, q + 1, VALUES);
  }
  yylval.str = mkstring(p, static_cast<unsigned>(n));
  return give(classify_name(p, n), q, VALUES);
}

Lexer::Step Lexer::scan_word_value(const char* p, const char* end, const char* const words[4],
                                   const int codes[4]) {
  if (is_blank(*p)) {
    ++position;
    return SKIPPED;
  }
  if (*p == '\n') return scan_newline(p, end);
  for (int i = 0; i < 4 && words[i]; ++i) {
    if (*p != words[i][0]) continue;
    const size_t n = strlen(words[i]);
    const size_t available = static_cast<size_t>(end - p);
    if (available < n) {
      if (memcmp(p, words[i], available) != 0) return FAILED;
      return eof_seen ? FAILED : NEED_MORE;
    }
    if (memcmp(p, words[i], n) != 0) return FAILED;
    return give(codes[i], p + n, state);
  }
  return FAILED;
}

Lexer::Step Lexer::scan_attr_value(const char* p, const char* end) {
  const char c = *p;
  if (c == '\n') {
    ++line;
    return give(NEW_LINE, p + 1, LINE_START);
  }
  if (c == ' ' || c == '\r') return FAILED;
  const char* q = p + 1;
  while (q < end && *q != '\n' && *q != '\r' && *q != ' ') ++q;
  if (q == end && !eof_seen) return NEED_MORE;
  yylval.str = mkstring(p, static_cast<unsigned>(q - p));
  return give(ARBITRARY_STRING, q, ATTR_VALUE);
}
