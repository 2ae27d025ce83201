// MSU3: every soft clause gets at most one relaxation variable, the first time it shows
// up in a core, and one constraint over all relaxation variables bounds them by the
// current cost. Each core replaces that constraint by a tighter one: a cardinality
// network on unweighted levels, a pseudo-Boolean constraint on weighted ones.
#pragma once

#include <vector>

#include "engines/wms_base.hh"

class BasicClause;

class WMSU3 : public WMSAlgo {
 public:
  WMSU3(MSClauses& hard, MSClauses& soft, MSWeights& weights, IDManager& ids, double time_limit,
        bool disj_cores_first, bool deterministic, bool rel_polar, bool verbose);
  ~WMSU3() override;

  bool process_unsat_core(bool bound) override;
  void relax_unsat_core() override;
  void bound_unsat_cores(bool last_only) override;
  void solve_loop_w(bool bound) override;
  LINT calc_unsat_core_w() override;
  void split_unsat_core(LINT min_weight) override;  // nothing: MSU3 never splits

  // Takes the clauses of the current constraint out of hard_clauses and frees them.
  void remove_previous_constraint();
  // Adds "the relaxation variables weigh at most cost" to hard_clauses.
  void add_relax_constraint();

  // Gives the core's clauses that have no relaxation variable yet one; true when at
  // least one clause was relaxed.
  bool relax_new_core_clauses();

  MSClauses constraint_clauses;     // the current constraint, also in hard_clauses
  std::vector<LINT> relax_weights;  // parallel to relax_vars

 protected:
  bool is_relaxed(uint64_t soft_index) const;
};
