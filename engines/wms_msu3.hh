// MSU3: every soft clause gets at most one relaxation variable, the first time it shows
// up in a core, and one constraint over all relaxation variables bounds them by the
// current cost. The constraint lives for the level on its one oracle and the bound is an
// assumption: unit weights grow one totalizer; on other weights joining relaxation
// variables take spare slots of the digit counters, which are built again (the old ones
// switched off) only when they do not fit (see encodings/wms_bound).
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engines/wms_base.hh"
#include "encodings/wms_bound.hh"
#include "engines/wms_exhaust.hh"

class BasicClause;

class WMSU3 : public WMSAlgo {
 public:
  WMSU3(MSClauses& hard, MSClauses& soft, MSWeights& weights, IDManager& ids, double time_limit,
        bool disj_cores_first, bool deterministic, bool rel_polar, bool verbose);
  ~WMSU3() override;

  // The base's loops; a solved level leaves its bound among the hard clauses.
  uint8_t solve() override;
  uint8_t solve_level();
  bool process_unsat_core(bool bound) override;
  void relax_unsat_core() override;
  void bound_unsat_cores(bool last_only) override;  // the bound at cost
  // "The relaxation variables weigh at most k - fixed_cost" becomes the assumed bound.
  void set_bound(LINT k);
  void solve_loop_w(bool bound) override;
  LINT calc_unsat_core_w() override;
  void split_unsat_core(LINT min_weight) override;  // nothing: MSU3 never splits

  // The weighted levels' first phase, before any bound: see the .cc. MS_TRUE when it
  // ended with a model (cost is then a lower bound, best_cost that model's cost).
  uint8_t exhaust_cores();
  // Under a pseudo-Boolean code other than the default decision diagrams the weighted
  // bound is translated whole for each new bound by encode_atmost_pb (see the .cc), and
  // translations counts those calls; otherwise the incremental bound serves.
  bool translated_bound() const;
  LINT translate_bound(LINT k);
  static uint64_t translations;
  // Relaxes the first phase's core clauses and sets the bound at the cost reached.
  void start_bound();
  // Ends a level whose first phase proved its optimum (see the .cc).
  uint8_t close_by_cores();
  // The weight of the soft clauses that the oracle's model falsifies.
  LINT model_cost() const;

  // Fixes the current bound for the later levels by a unit hard clause.
  void keep_bound();

  // Gives the core's clauses that have no relaxation variable yet one; true when at
  // least one clause was relaxed.
  bool relax_new_core_clauses();

  std::vector<LINT> relax_weights;  // parallel to relax_vars
  SubsetSums sums;                  // of relax_weights
  CoreExhaustion first;  // the weighted levels' first phase
  std::unique_ptr<IncrementalBound> bound;
  // The clauses the bound gave, with its generation at the time: in the oracle at once,
  // owned here until the level ends, when those not retired join hard_clauses.
  std::vector<std::pair<uint64_t, MSClause*>> bound_clauses;
  // Frees the clauses of a retired generation.
  void drop_bound_clauses(uint64_t generation);
  void publish_bound();
  LINT bound_lit = 0;  // "the relaxation variables weigh at most cost - fixed_cost", or 0

 protected:
  bool is_relaxed(uint64_t soft_index) const;
};
