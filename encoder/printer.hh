// Writes models, literal lists and clauses as plain numbers, for debugging output. The
// variable names given at construction are kept for callers; the numbers are printed
// either way.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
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
