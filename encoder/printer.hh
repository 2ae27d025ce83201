// Writes models, literal lists and clauses as plain numbers, for debugging output. The
// variable names given at construction are kept for callers; the numbers are printed
// either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "clauses/basic_clause.hh"
#include "wrapper/solver_wrapper.hh"

class Printer {
public:
  typedef std::unordered_map<uint32_t, std::string> VariableNames;

  explicit Printer(VariableNames& names) : names(&names) {}
  virtual ~Printer() {}

  std::string print_literal(LINT literal) const;
  // v or -v for every variable v >= 1 of the model (entry v negative: false), separated by
  // blanks, no line end.
  void print_solution(const std::vector<LINT>& model, std::ostream& out, bool named) const;
  // The literals separated by blanks, no line end.
  void print(const LitVector& literals, std::ostream& out, bool named) const;
  // "l1 l2 ... 0": a DIMACS clause line without its line end.
  std::ostream& print(const BasicClause* clause, std::ostream& out, bool named) const;

  VariableNames* names;
};

// Text gathered in one buffer of fixed capacity and written to a stream in large pieces,
// whenever the buffer fills and at flush(): output made of many short fields costs a few
// large writes instead of one stream insertion per field. The buffer is taken at
// construction; appending allocates nothing. Nothing is written unless the buffer fills
// or flush() is called.
class TextBuffer {
public:
  explicit TextBuffer(std::ostream& out, size_t capacity = size_t(1) << 20);

  void append(std::string_view text);
  // The decimal digits of n.
  void append(uint64_t n);
  // Writes what the buffer holds and flushes the stream.
  void flush();

private:
  void drain();

  std::ostream& out;
  const size_t capacity;
  std::unique_ptr<char[]> data;
  size_t used = 0;
};
