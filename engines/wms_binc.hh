// Binary search on the cost ("binc", and "bincb", which moves the probe by the share of
// unsatisfiable probes so far). It reuses WMSU3's relaxation variables and its single
// replaceable constraint; each probe bounds them by a cost between lb and ub and either
// lowers ub to the cost of the model found or learns a core.
#pragma once

#include <vector>

#include "engines/wms_msu3.hh"

class WBinC : public WMSU3 {
 public:
  WBinC(MSClauses& hard, MSClauses& soft, MSWeights& weights, IDManager& ids, double time_limit,
        bool disj_cores_first, bool use_ratio, bool deterministic, bool rel_polar, bool verbose);
  ~WBinC() override;

  uint8_t solve() override;
  uint8_t search();
  bool process_unsat_core(bool bound) override;
  void solve_loop(bool bound) override;

  // The next probe cost, always in [max(lb, 0), ub - 1] while the search goes on.
  LINT get_updated_midcost();
  // The fixed cost plus the weight of the relaxation variables true in the oracle's model.
  LINT get_assignment_cost();
  bool relax_unsat_core_();
  void save_sat_state();
  void restore_sat_state();

  Minisat::vec<Minisat::lbool> saved_model;
  LINT saved_cost = 0;
  // Every model of the level costs at least lb; ub is the cost of the best model saved
  // (top_weight before the first one). The search ends when lb >= ub.
  LINT lb = -1;
  LINT ub;
  bool use_ratio;
  uint32_t sat_calls = 1;
  uint32_t unsat_calls = 1;
  bool has_saved_model = false;
  // Set while probing: before that no constraint stands, so a core that relaxes no new
  // clause proves the hard clauses unsatisfiable.
  bool probing = false;
};
