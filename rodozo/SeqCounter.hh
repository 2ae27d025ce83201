// Sequential-counter encoding of "at most k of the variables x_1 .. x_n are true". The
// register variable s(i, j) is true when at least j of x_1 .. x_i are; the last clause of
// each row forbids a (k + 1)-th. Literals are MiniSat literal codes (2v, 2v + 1).
#pragma once

#include <cstdint>
#include <vector>

#include "rodozo/rodozo_weighted.hh"

class SeqCounter {
public:
  // `registers` holds s(i, j) for i = 1 .. n - 1 and j = 1 .. k, row by row; only
  // 0 < k < n uses it.
  SeqCounter(Rodozo::Clauses& clauses, const std::vector<int32_t>& vars, uint64_t k,
             std::vector<int32_t> registers = {})
      : clauses(&clauses), vars(&vars), k(k), registers(std::move(registers)) {}

  // Appends the clauses: every variable false for k = 0, nothing for k >= n.
  void encode();
  // The unit clause "not x" for every variable, in order.
  void encode_all0();

  Rodozo::Clauses* clauses;
  const std::vector<int32_t>* vars;
  uint64_t k;
  std::vector<int32_t> registers;

private:
  // Variable codes of x_i and s(i, j), both 1-based.
  int32_t x(uint64_t i) const { return (*vars)[i - 1]; }
  int32_t s(uint64_t i, uint64_t j) const { return registers[(i - 1) * k + (j - 1)]; }
  void add(std::initializer_list<int32_t> literals) { clauses->push_back(Rodozo::LitVec(literals)); }
};
