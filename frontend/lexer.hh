// The CUDF scanner: a longest-match automaton in modes. The line-start mode recognises the
// property keywords; each keyword switches to the mode that reads its value.
//
// The input is read in large blocks into one buffer. Tokens are views into it, valid
// until the next token is read: a lexeme cut by the end of a block is moved to the front
// of the buffer before the next block is appended behind it. Text the scanner skips
// (comments, empty lines, blanks, unregistered property lines with their continuation
// lines, the rest of the preamble and request lines) streams past and is never held, so
// only real lexemes (names, numbers, values, strings, property names) are bounded, by
// kMaxLexeme.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "cudf_parser.hh"

class Lexer {
public:
  static const size_t kMaxLexeme = size_t{1} << 20;

  // Turns off the synchronisation of the standard streams with stdio (after flushing
  // both), so the scanner's and the grammar's printf messages reach standard output
  // when the stdio buffer is flushed. `block_size` bytes are read at a time.
  explicit Lexer(std::istream& input, size_t block_size = size_t{1} << 20);
  Lexer(const Lexer&) = delete;
  Lexer& operator=(const Lexer&) = delete;

  // Register name + ": " as a size / attribute property token; its index is its position.
  void add_size_token(const char* name);
  void add_attr_token(const char* name);
  size_t size_count() const { return size_tokens_.size(); }
  const char* size_name(size_t i) const { return size_names_[i].c_str(); }
  const char* attr_name(size_t i) const { return attr_names_[i].c_str(); }

  // The next token code, its text or property index in `value`; 0 at the end of input
  // and on every call after that.
  int next(YYSTYPE& value);
  int get_current_line() const { return line_; }
  // Whether an empty line lies between the token just returned and the one before it.
  bool after_empty_line() const { return token_after_empty_line_; }

  // Set by the grammar's token reader once a stanza (package or request) has begun.
  bool in_stanza = false;

private:
  enum Mode {
    LINE_START, VALUES, KEEP_MODE, INSTALLED_MODE, ATTR_VALUE,
    SKIP_LINE,     // an unregistered property: up to the newline
    SKIP_NEWLINE,  // after its newline: a blank continues it
    COMMENT,       // up to and including the newline
    REST_OF_LINE,  // of a preamble or request line: up to the newline, which gives NEW_LINE
  };
  enum Step {
    GOT_TOKEN,  // token_ holds a code; position_ is past the lexeme
    SKIPPED,    // text consumed without a token
    NEED_MORE,  // the lexeme from lexeme_start_ runs to the data end and may go on
    FAILED,     // no lexeme of the mode accepts the text
  };

  void refill();
  Step scan(YYSTYPE& value);
  Step scan_line_start(const char* p, const char* end, YYSTYPE& value);
  Step scan_values(const char* p, const char* end, YYSTYPE& value);
  Step scan_word_value(const char* p, const char* end, const char* const words[4], const int codes[4]);
  Step scan_attr_value(const char* p, const char* end, YYSTYPE& value);
  Step scan_newline(const char* p, const char* end);
  Step skip_to(const char* p, const char* end, Mode after, bool take_newline);
  Step give(int code, const char* lexeme_end, Mode next);
  Step give_text(int code, const char* p, const char* lexeme_end, Mode next, YYSTYPE& value);
  [[noreturn]] void fail();
  [[noreturn]] void too_long();

  std::istream& stream_;
  std::vector<std::string> size_names_, attr_names_;
  std::vector<std::string> size_tokens_, attr_tokens_;  // name + ": "
  const size_t block_size_;
  std::unique_ptr<char[]> buffer_;
  size_t capacity_;
  int line_ = 1;
  int token_ = 0;
  bool done_ = false;
  bool eof_seen_ = false;
  bool empty_line_seen_ = false;
  bool token_after_empty_line_ = false;
  Mode state_ = LINE_START;
  size_t lexeme_start_ = 0;
  size_t data_end_ = 0;
  size_t position_ = 0;

  // The text of the last token returned, for the error message: its place in the
  // buffer, or a copy once the buffer has moved on.
  size_t last_start_ = 0, last_length_ = 0;
  bool last_copied_ = true;
  std::string last_copy_;
};
