// The CUDF scanner: a longest-match automaton in six modes over a fixed 124-byte buffer.
// The line-start mode recognises the property keywords; each keyword switches to the mode
// that reads its value. Text the scanner skips (unregistered property lines with their
// continuation lines, blanks between values) is consumed as it streams past and never
// held in the buffer, so only real lexemes are bounded by its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <vector>

class Lexer {
public:
  static const size_t kBufferSize = 124;

  // Turns off the synchronisation of the standard streams with stdio (after flushing
  // both), so the scanner's and the grammar's printf messages reach standard output
  // when the stdio buffer is flushed.
  explicit Lexer(std::istream& input);
  ~Lexer();
  Lexer(const Lexer&) = delete;
  Lexer& operator=(const Lexer&) = delete;

  // Register name + ": " as a size / attribute property token; its index is its position.
  void add_size_token(const char* name);
  void add_attr_token(const char* name);

  // The next token code; 0 at the end of input and on every call after that.
  int yylex_internal();
  int get_current_line() const { return line; }

  // A new zero-terminated copy of `length` bytes (malloc; the receiver frees it).
  static char* mkstring(const char* text, unsigned length);

  std::vector<uint64_t> attr_token_lengths;
  std::vector<char*> attr_tokens;
  std::vector<uint64_t> size_token_lengths;
  std::vector<char*> size_tokens;

private:
  enum Mode { LINE_START, VALUES, KEEP_MODE, INSTALLED_MODE, SKIP_LINE, SKIP_NEWLINE, ATTR_VALUE };
  enum Step {
    GOT_TOKEN,  // token holds a code; position is past the lexeme
    SKIPPED,    // text consumed without a token
    NEED_MORE,  // the lexeme from lexeme_start runs to the data end and may go on
    DROPPED,    // an unfinished lexeme at the end of input
    FAILED,     // no lexeme of the mode accepts the text
  };

  void refill();
  Step scan();
  Step scan_line_start(const char* p, const char* end);
  Step scan_values(const char* p, const char* end);
  Step scan_word_value(const char* p, const char* end, const char* const words[4], const int codes[4]);
  Step scan_attr_value(const char* p, const char* end);
  Step scan_newline(const char* p, const char* end);
  Step give(int code, const char* lexeme_end, Mode next);
  [[noreturn]] void fail();

  std::istream& stream;
  char buffer[kBufferSize];
  int line = 1;
  int token = 0;
  bool done = false;
  bool need_refill = true;
  bool eof_seen = false;
  Mode state = LINE_START;
  size_t kept = 0;
  size_t lexeme_start = 0;
  size_t data_end = 0;
  size_t position = 0;

  // The text of the last token returned, copied out of the buffer for error messages.
  char last_text[kBufferSize];
  size_t last_length = 0;
};

extern Lexer* lexer;
// The text and end position of the last token returned.
extern const char* token_start;
extern unsigned token_length;
extern size_t stop;

int yylex();
int get_current_line();
