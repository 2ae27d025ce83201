// MiniSat as the oracle of the translator tests: is a set of clauses over signed 64-bit
// literals satisfiable under assumptions? Kept in a file of its own: MiniSat's headers
// and the translator's share names (l_True, Lit, vec) that must not meet in one file.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "wrapper/solver_wrapper.hh"

class SatOracle {
public:
  explicit SatOracle(const std::vector<LitVector>& clauses);
  ~SatOracle();
  bool satisfiable(const LitVector& assumptions);

private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};
