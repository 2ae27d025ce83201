// The grammar is one set of templates over a character source, instantiated for a file
// and for a text in memory. Every syntax error throws its message as a malloc'd text.
#include "pbtrans/pb_parser.hh"

#include <sys/stat.h>

#include <cstdio>

#include "pbtrans/ms_file.hh"
#include "util/run_control.hh"

namespace pbt {

char* Xstrdup(const char* text) {
  size_t n = strlen(text) + 1;
  char* copy = (char*)xmalloc(n);
  memcpy(copy, text, n);
  return copy;
}

namespace {

// Both sources give bytes as 0-255 and EOF only at the end: a 0xFF byte is data.
class FileBuffer {
  File& in;
  int current;

public:
  int line = 1;
  explicit FileBuffer(File& f) : in(f) { current = in.getCharQ(); }
  int operator*() const { return current; }
  void operator++() {
    if (current == '\n') line++;
    current = in.getCharQ();
  }
};

class StringBuffer {
  const unsigned char* ptr;
  const unsigned char* end;

public:
  int line = 1;
  explicit StringBuffer(const char* text) : ptr((const unsigned char*)text), end(ptr + strlen(text)) {}
  int operator*() const { return ptr < end ? *ptr : EOF; }
  void operator++() {
    if (ptr < end) {
      if (*ptr == '\n') line++;
      ptr++;
    }
  }
};

template <class B>
void skipWhitespace(B& in) {
  while (*in == ' ' || *in == '\t') ++in;
}

template <class B>
void skipLine(B& in) {
  for (;;) {
    if (*in == EOF) return;
    if (*in == '\n') {
      ++in;
      return;
    }
    ++in;
  }
}

template <class B>
void skipComments(B& in) {
  while (*in == '*' || *in == '\n') skipLine(in);
}

// Consumes the characters of text as long as they match.
template <class B>
bool match(B& in, const char* text) {
  for (; *text != 0; text++) {
    if (*in != (unsigned char)*text) return false;
    ++in;
  }
  return true;
}

bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isIdStart(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isIdChar(int c) { return isIdStart(c) || isDigit(c); }

// Magnitudes up to 43980465111039: with twice the value below 2^43 before each digit,
// no coefficient sum the store forms from a line of them comes near the 64-bit limit.
template <class B>
Int parseInt(B& in) {
  skipWhitespace(in);
  bool negative = false;
  if (*in == '-') {
    negative = true;
    ++in;
  } else if (*in == '+') {
    ++in;
  }
  skipWhitespace(in);
  if (!isDigit(*in)) throw (const char*)nsprintf("Expected digit, not: %c", *in);
  Int value = 0;
  while (isDigit(*in)) {
    if (value * 2 > 8796093022207LL) throw (const char*)Xstrdup("Integer overflow. Use BigNum-version.");
    value = value * 10 + (*in - '0');
    ++in;
  }
  return negative ? -value : value;
}

template <class B>
void parseIdent(B& in, vec<char>& name) {
  skipWhitespace(in);
  if (!isIdStart(*in)) throw (const char*)nsprintf("Expected start of identifier, not: %c", *in);
  name.clear();
  while (isIdChar(*in)) {
    name.push((char)*in);
    ++in;
  }
  name.push(0);
}

template <class B>
void parseExpr(B& in, PbSolver& S, vec<Lit>& ps, vec<Int>& cs, vec<char>& name) {
  bool empty = true;
  for (;;) {
    skipWhitespace(in);
    if (*in != '+' && *in != '-' && !isDigit(*in)) break;
    cs.push(parseInt(in));
    if (*in != ' ') throw (const char*)Xstrdup("Missing ' ' after coefficient.");
    ++in;
    parseIdent(in, name);
    ps.push(Lit(S.getVar(name)));
    empty = false;
  }
  if (empty) throw (const char*)Xstrdup("Empty expression.");
}

template <class B>
int parseRelation(B& in) {
  skipWhitespace(in);
  int c = *in;
  if (c == '<' || c == '>') {
    ++in;
    int base = c == '<' ? -2 : 2;
    if (*in != '=') return base;
    ++in;
    return base / 2;
  }
  if (c == '=') {
    ++in;
    if (*in == '=') ++in;
    return 0;
  }
  throw (const char*)nsprintf("Expected inequality, not: %c", c);
}

template <class B>
void parseSize(B& in, PbSolver& S) {
  if (*in != '*') return;
  ++in;
  skipWhitespace(in);
  if (match(in, "#variable=")) {
    Int vars = parseInt(in);
    skipWhitespace(in);
    if (match(in, "#constraint=")) {
      Int constrs = parseInt(in);
      // The counts are only announced sizes, but one that does not fit is a broken file.
      if (vars != (int)vars || constrs != (int)constrs)
        throw (const char*)Xstrdup("Count out of range in the size header.");
      S.allocConstrs((int)vars, (int)constrs);
    }
  }
  skipLine(in);
  skipComments(in);
}

template <class B>
void parseGoal(B& in, PbSolver& S, vec<Lit>& ps, vec<Int>& cs, vec<char>& name) {
  skipWhitespace(in);
  if (*in != 'm') return;
  if (!match(in, "min:")) return;
  skipWhitespace(in);
  if (*in == ';') {
    ++in;
    skipLine(in);
  } else {
    parseExpr(in, S, ps, cs, name);
    skipWhitespace(in);
    if (*in != ';') throw (const char*)Xstrdup("Expecting ';' after goal function.");
    ++in;
  }
  if (*in == '\n') {
    ++in;
    skipComments(in);
  }
  S.addGoal(ps, cs);
  ps.clear();
  cs.clear();
}

template <class B>
bool parseConstrs(B& in, PbSolver& S, vec<Lit>& ps, vec<Int>& cs, vec<char>& name) {
  while (*in != EOF) {
    parseExpr(in, S, ps, cs, name);
    int relation = parseRelation(in);
    Int rhs = parseInt(in);
    skipWhitespace(in);
    if (*in != ';') throw (const char*)Xstrdup("Expecting ';' after constraint.");
    ++in;
    if (*in == '\n') {
      ++in;
      skipComments(in);
    }
    if (!S.addConstr(ps, cs, rhs, relation)) return false;
    ps.clear();
    cs.clear();
  }
  return true;
}

template <class B>
bool parseOPB(B& in, PbSolver& S) {
  vec<Lit> ps;
  vec<Int> cs;
  vec<char> name;
  parseSize(in, S);
  parseGoal(in, S, ps, cs, name);
  return parseConstrs(in, S, ps, cs, name);
}

[[noreturn]] void parseError(int line, const char* message) {
  reportf("PARSE ERROR! [line %d] %s\n", line, message);
  xfree((void*)message);
  fputs("s UNKNOWN\n", stdout);
  end_run(1);
}

}  // namespace

void parse_PB_file(const char* filename, PbSolver& S, bool exit_on_error) {
  File f(filename, "rb");
  // A directory opens, but every read of it fails, which the reader would take for an
  // empty file.
  struct stat st;
  if (f.null() || fstat(f.fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    reportf("ERROR! Could not open file for reading: %s\n", filename);
    end_run(1);
  }
  FileBuffer in(f);
  try {
    parseOPB(in, S);
  } catch (const char* message) {
    f.close();
    if (exit_on_error) parseError(in.line, message);
    throw;
  }
}

bool parse_PB(const char* text, PbSolver& S, bool exit_on_error) {
  StringBuffer in(text);
  try {
    return parseOPB(in, S);
  } catch (const char* message) {
    if (exit_on_error) parseError(in.line, message);
    throw;
  }
}

}  // namespace pbt
