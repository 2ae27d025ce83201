// MSU3: every soft clause gets at most one relaxation variable, the first time it shows
// up in a core, and one constraint over all relaxation variables bounds them by the
// current cost. The constraint lives for the level on its one oracle and the bound is an
// assumption: unit weights grow one totalizer. Other weights first take the cores of a
// first phase, whose lower bound and best model enclose the optimum; the constraint is
// then stated as a bound on the excess over that lower bound, whose weights and counters
// grow with the gap to the best model, not with the sum of the weights (see the .cc and
// encodings/wms_bound).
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
  // Whether the weighted levels take the excess bound (see the .cc): the gap between the
  // lower bound and the best model is at most 1 / excess_share of the lower bound; with 0
  // they always do (the tests of the excess search use that).
  LINT excess_share = 64;
  bool excess_pays() const;
  // The same as start_bound for the excess bound (see the .cc), which the weighted levels
  // use where it pays, unless the bound is translated.
  void start_excess_bound();
  // Literal lit counts weight towards the excess; when it is true the excess is at least
  // implied, so it is fixed false instead when implied passes the gap.
  void add_excess_term(LINT lit, LINT weight, LINT implied);
  // Counts the terms up to a larger ceiling, for a bound on excess d.
  void raise_excess_ceiling(LINT d);
  // A model of cost c: a new upper end, and what no model within the smaller gap has is
  // fixed false.
  void note_model(LINT c);
  void tighten_gap();
  // The cost that every model pays before the relaxation variables count: the fixed cost,
  // and under the excess bound the first phase's cores too. The bound asks for cost minus it.
  LINT bound_offset() const { return fixed_cost + excess_base; }
  // Ends a level whose first phase proved its optimum (see the .cc).
  uint8_t close_by_cores();
  // The weight of the soft clauses that the oracle's model falsifies.
  LINT model_cost() const;

  // Fixes the current bound for the later levels by a unit hard clause.
  void keep_bound();

  // Soft clause c relaxed by a fresh variable, which joins the relaxation variables.
  LINT relax_fresh(uint64_t c);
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
  LINT bound_lit = 0;  // "the relaxation variables weigh at most cost - bound_offset()", or 0
  bool excess = false;
  LINT excess_base = 0;  // the weight of the first phase's cores, under the excess bound
  struct ExcessTerm {
    LINT lit;
    LINT weight;
    LINT implied;
    bool fixed;    // fixed false
    bool counted;  // in the bound's counters
  };
  std::vector<ExcessTerm> excess_terms;
  LINT excess_ceiling = -1;  // the heaviest term weight the counters take
  LINT heavy_guard = 0;      // assumed with the bound: the heavier terms are false

 protected:
  bool is_relaxed(uint64_t soft_index) const;
  void fix_excess_term(ExcessTerm& t);
  void guard_heavy_term(LINT lit);
  void new_heavy_guard();
};
