// MSU3: every soft clause gets at most one relaxation variable, the first time it shows
// up in a core, and one constraint over all relaxation variables bounds them by the
// current cost. The constraint is built once per level and grows with the relaxation
// variables; each core only tightens the bound, an assumption of the one oracle.
#pragma once

#include <memory>
#include <vector>

#include "engines/wms_base.hh"
#include "engines/wms_bound.hh"

class BasicClause;

class WMSU3 : public WMSAlgo {
 public:
  WMSU3(MSClauses& hard, MSClauses& soft, MSWeights& weights, IDManager& ids, double time_limit,
        bool disj_cores_first, bool deterministic, bool rel_polar, bool verbose);
  ~WMSU3() override;

  // The base's loops; a solved level leaves its bound among the hard clauses.
  uint8_t solve() override;
  bool process_unsat_core(bool bound) override;
  void relax_unsat_core() override;
  void bound_unsat_cores(bool last_only) override;
  void solve_loop_w(bool bound) override;
  LINT calc_unsat_core_w() override;
  void split_unsat_core(LINT min_weight) override;  // nothing: MSU3 never splits

  // Fixes the current bound for the later levels by a unit hard clause.
  void keep_bound();

  // Gives the core's clauses that have no relaxation variable yet one; true when at
  // least one clause was relaxed.
  bool relax_new_core_clauses();

  std::vector<LINT> relax_weights;  // parallel to relax_vars
  std::unique_ptr<IncrementalBound> bound;
  LINT bound_lit = 0;  // "the relaxation variables weigh at most cost - fixed_cost", or 0

 protected:
  bool is_relaxed(uint64_t soft_index) const;
};
