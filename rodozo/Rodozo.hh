// The unweighted sibling of RodozoWeighted: every soft clause weighs 1. Each soft clause
// is guarded by a selector assumed true; each unsatisfiable core gives every clause in it
// one new relaxation literal and puts those relaxation variables under a bitwise
// at-most-one constraint, so the number of cores is the lower bound and, at the first
// satisfiable call, the optimum. Every SAT call runs on a fresh MiniSat solver.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "rodozo/rodozo_weighted.hh"

namespace Rodozo {

class Rodozo {
public:
  Rodozo(int n, const Clauses& soft);
  Rodozo(int n, const Clauses& hard, const Clauses& soft);
  virtual ~Rodozo() {}

  // True with an optimal model in `model` (its cost is core_count); false when the hard
  // clauses are unsatisfiable, or when the time limit stopped a SAT call (stopped()).
  bool solve();
  bool stopped() const { return time_limit.stopped(); }
  // False with an empty core also when the time limit stopped the call.
  bool sat_call(std::vector<uint64_t>& core, Model& model);
  // The model restricted to the problem's own variables: nvars + 1 entries.
  void get_model_original(Model& out) const;

  int32_t nvars;
  int32_t top;
  Clauses hard_clauses;  // as given, then the at-most-one constraints added
  Clauses soft_clauses;  // each with its selector literal, then one relaxation literal per core
  std::vector<int32_t> selectors;
  std::unordered_map<int32_t, uint64_t> selector_index;
  uint64_t core_count = 0;
  Model model;
  // The progress lines on standard error.
  bool verbose = true;
  TimeLimit time_limit;

private:
  void initialize();
};

}  // namespace Rodozo
