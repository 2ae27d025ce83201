#include "frontend/lexer.hh"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include "util/run_control.hh"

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

Lexer::Lexer(std::istream& input, size_t block_size)
    : stream_(input),
      block_size_(block_size ? block_size : 1),
      buffer_(new char[kMaxLexeme + block_size_ + 1]),
      capacity_(kMaxLexeme + block_size_ + 1) {
  // Output written so far must not be overtaken by what the separate buffers hold later.
  {
    std::lock_guard<std::recursive_mutex> hold(standard_output_lock());
    std::cout.flush();
    fflush(stdout);
  }
  std::ios_base::sync_with_stdio(false);
}

void Lexer::add_size_token(const char* name) {
  size_names_.push_back(name);
  size_tokens_.push_back(size_names_.back() + ": ");
}

void Lexer::add_attr_token(const char* name) {
  attr_names_.push_back(name);
  attr_tokens_.push_back(attr_names_.back() + ": ");
}

// Keeps the open lexeme (from lexeme_start_ to the data end) at the front of the buffer
// and appends the next block behind it; scanning restarts at the lexeme.
void Lexer::refill() {
  assert(!eof_seen_);
  const size_t kept = data_end_ - lexeme_start_;
  if (kept > kMaxLexeme) too_long();
  if (!last_copied_) {
    last_copy_.assign(buffer_.get() + last_start_, last_length_);
    last_copied_ = true;
  }
  memmove(buffer_.get(), buffer_.get() + lexeme_start_, kept);
  size_t room = capacity_ - kept;
  if (room > block_size_) room = block_size_;
  std::streambuf* source = stream_.rdbuf();
  // A read error counts as the end of the input.
  const std::streamsize got = source ? source->sgetn(buffer_.get() + kept, static_cast<std::streamsize>(room)) : 0;
  if (got <= 0) eof_seen_ = true;
  data_end_ = kept + (got > 0 ? static_cast<size_t>(got) : 0);
  lexeme_start_ = 0;
  position_ = 0;
}

int Lexer::next(YYSTYPE& value) {
  if (done_) return 0;
  for (;;) {
    if (position_ == data_end_) {
      if (eof_seen_) {
        done_ = true;
        return 0;
      }
      lexeme_start_ = position_;  // nothing open
      refill();
      continue;
    }
    lexeme_start_ = position_;
    switch (scan(value)) {
      case GOT_TOKEN:
        last_start_ = lexeme_start_;
        last_length_ = position_ - lexeme_start_;
        last_copied_ = false;
        token_after_empty_line_ = empty_line_seen_;
        empty_line_seen_ = false;
        return token_;
      case SKIPPED:
        break;
      case NEED_MORE:
        refill();
        break;
      case FAILED:
        fail();
    }
  }
}

void Lexer::fail() {
  std::string text = "LEXER ERROR: " + std::to_string(line_) + ":";
  if (last_copied_)
    text += last_copy_;
  else
    text.append(buffer_.get() + last_start_, last_length_);
  // The last token may be the newline that ended its line: that newline ends the message.
  if (text.back() != '\n') text += '\n';
  write_output(text);
  end_run(1);
}

void Lexer::too_long() {
  fprintf(stderr, "OUT OF BUFFER SPACE: line %d holds a token of more than %zu bytes\n", line_,
          kMaxLexeme);
  end_run(1);
}

Lexer::Step Lexer::give(int code, const char* lexeme_end, Mode next) {
  token_ = code;
  position_ = static_cast<size_t>(lexeme_end - buffer_.get());
  state_ = next;
  return GOT_TOKEN;
}

Lexer::Step Lexer::give_text(int code, const char* p, const char* lexeme_end, Mode next,
                             YYSTYPE& value) {
  if (static_cast<size_t>(lexeme_end - p) > kMaxLexeme) too_long();
  value.text.text = p;
  value.text.length = static_cast<uint32_t>(lexeme_end - p);
  return give(code, lexeme_end, next);
}

// Skips up to the next newline; with take_newline the newline too (counted), else the
// newline stays for the mode `after`.
Lexer::Step Lexer::skip_to(const char* p, const char* end, Mode after, bool take_newline) {
  const char* nl = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
  if (!nl) {
    position_ = data_end_;
    return SKIPPED;
  }
  if (take_newline) {
    ++line_;
    ++nl;
  }
  position_ = static_cast<size_t>(nl - buffer_.get());
  state_ = after;
  return SKIPPED;
}

Lexer::Step Lexer::scan(YYSTYPE& value) {
  const char* p = buffer_.get() + position_;
  const char* end = buffer_.get() + data_end_;
  switch (state_) {
    case LINE_START:
      return scan_line_start(p, end, value);
    case VALUES:
      return scan_values(p, end, value);
    case KEEP_MODE:
      return scan_word_value(p, end, keep_words, keep_codes);
    case INSTALLED_MODE:
      return scan_word_value(p, end, bool_words, bool_codes);
    case ATTR_VALUE:
      return scan_attr_value(p, end, value);
    case SKIP_LINE:
      return skip_to(p, end, SKIP_NEWLINE, true);
    case COMMENT:
      return skip_to(p, end, LINE_START, true);
    case REST_OF_LINE:
      return skip_to(p, end, VALUES, false);
    case SKIP_NEWLINE:
      // A blank after the newline continues the skipped property; anything else starts
      // the next line and is scanned in the line-start mode.
      if (*p == ' ') {
        ++position_;
        state_ = SKIP_LINE;
      } else {
        state_ = LINE_START;
      }
      return SKIPPED;
  }
  return FAILED;
}

Lexer::Step Lexer::scan_line_start(const char* p, const char* end, YYSTYPE& value) {
  const char c = *p;
  const char* q = p + 1;
  if (is_blank(c)) {
    while (q < end && is_blank(*q)) ++q;
    position_ = static_cast<size_t>(q - buffer_.get());
    return SKIPPED;
  }
  if (c == '\n') {
    // Empty lines: they end a stanza, which the grammar's token reader checks.
    while (q < end && *q == '\n') ++q;
    line_ += static_cast<int>(q - p);
    empty_line_seen_ = true;
    position_ = static_cast<size_t>(q - buffer_.get());
    return SKIPPED;
  }
  if (c == '#') {
    state_ = COMMENT;
    return skip_to(q, end, LINE_START, true);
  }
  if (!is_lower(c)) return FAILED;
  while (q < end && is_identifier_char(*q)) ++q;
  // A property name cut off by the end of the input is no property: an error, as the same
  // name followed by a newline would be.
  if (q == end) return eof_seen_ ? FAILED : NEED_MORE;
  if (*q != ':') return FAILED;
  const size_t word_length = static_cast<size_t>(q - p);
  ++q;
  const bool preamble = same(p, word_length, "preamble");
  if (!preamble) {
    if (q == end) return eof_seen_ ? FAILED : NEED_MORE;
    if (*q != ' ') return FAILED;
    ++q;
  }
  // The rest of these lines is ignored: it streams past in REST_OF_LINE.
  if (preamble) return give(PREAMBLE, q, REST_OF_LINE);
  if (same(p, word_length, "request")) return give(REQUEST, q, REST_OF_LINE);
  const size_t length = static_cast<size_t>(q - p);
  for (const Keyword& k : keywords) {
    if (k.length == length && memcmp(p, k.text, length) == 0) {
      Mode next = k.code == INSTALLED ? INSTALLED_MODE : k.code == KEEP ? KEEP_MODE : VALUES;
      return give(k.code, q, next);
    }
  }
  for (size_t i = 0; i < size_tokens_.size(); ++i) {
    if (size_tokens_[i].size() == length && memcmp(p, size_tokens_[i].data(), length) == 0) {
      value.index = i;
      return give(SIZE_DEF, q, VALUES);
    }
  }
  for (size_t i = 0; i < attr_tokens_.size(); ++i) {
    if (attr_tokens_[i].size() == length && memcmp(p, attr_tokens_[i].data(), length) == 0) {
      value.index = i;
      return give(ATTR_DEF, q, ATTR_VALUE);
    }
  }
  // A property nobody asked for: the rest of it streams past unbuffered.
  position_ = static_cast<size_t>(q - buffer_.get());
  state_ = SKIP_LINE;
  return SKIPPED;
}

// A newline in the values, keep and installed modes: a blank after it continues the line.
Lexer::Step Lexer::scan_newline(const char* p, const char* end) {
  if (p + 1 == end) {
    if (!eof_seen_) return NEED_MORE;
  } else if (p[1] == ' ') {
    ++line_;
    position_ += 2;
    return SKIPPED;
  }
  ++line_;
  return give(NEW_LINE, p + 1, LINE_START);
}

Lexer::Step Lexer::scan_values(const char* p, const char* end, YYSTYPE& value) {
  const char c = *p;
  switch (c) {
    case ' ':
    case '\t':
      ++position_;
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
      if (p + 1 == end) return eof_seen_ ? FAILED : NEED_MORE;
      return p[1] == '=' ? give(NOT_EQUALS, p + 2, VALUES) : FAILED;
    case '>':
    case '<': {
      if (p + 1 == end && !eof_seen_) return NEED_MORE;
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
        for (const char* r = p; r <= q; ++r) line_ += *r == '\n';
        return give(STRING_VALUE, q + 1, VALUES);
      }
      if (!eof_seen_) return NEED_MORE;
      if (!last_escaped) return FAILED;
      for (const char* r = p; r < last_escaped; ++r) line_ += *r == '\n';
      return give(STRING_VALUE, last_escaped, VALUES);
    }
    default:
      break;
  }
  if (!is_name_char(c)) return FAILED;
  const char* q = p + 1;
  while (q < end && is_name_char(*q)) ++q;
  if (q == end && !eof_seen_) return NEED_MORE;
  const size_t n = static_cast<size_t>(q - p);
  if (q < end && *q == '!') {
    if (same(p, n, "true")) return give(TRUE_BANG, q + 1, VALUES);
    if (same(p, n, "false")) return give(FALSE_BANG, q + 1, VALUES);
  }
  return give_text(classify_name(p, n), p, q, VALUES, value);
}

Lexer::Step Lexer::scan_word_value(const char* p, const char* end, const char* const words[4],
                                   const int codes[4]) {
  if (is_blank(*p)) {
    ++position_;
    return SKIPPED;
  }
  if (*p == '\n') return scan_newline(p, end);
  for (int i = 0; i < 4 && words[i]; ++i) {
    if (*p != words[i][0]) continue;
    const size_t n = strlen(words[i]);
    const size_t available = static_cast<size_t>(end - p);
    if (available < n) {
      if (memcmp(p, words[i], available) != 0) return FAILED;
      return eof_seen_ ? FAILED : NEED_MORE;
    }
    if (memcmp(p, words[i], n) != 0) return FAILED;
    return give(codes[i], p + n, state_);
  }
  return FAILED;
}

Lexer::Step Lexer::scan_attr_value(const char* p, const char* end, YYSTYPE& value) {
  const char c = *p;
  if (c == '\n') {
    ++line_;
    return give(NEW_LINE, p + 1, LINE_START);
  }
  if (c == ' ' || c == '\r') return FAILED;
  const char* q = p + 1;
  while (q < end && *q != '\n' && *q != '\r' && *q != ' ') ++q;
  if (q == end && !eof_seen_) return NEED_MORE;
  return give_text(ARBITRARY_STRING, p, q, ATTR_VALUE, value);
}
