// PM2 (modes "pm2" and "pm2l"), for unweighted levels only: every soft clause gets at
// most one relaxation variable; the relaxation variables of cores that share variables
// form one cover, bounded by "at most as many true as cores went into it". A core that
// touches several covers merges them, and their constraints give way to one constraint
// for the merged cover. Mode "pm2l" also asserts, for every core, that at least
// 1 + (the number of earlier cores inside it) of its relaxation variables are true.
// One oracle serves the level: relaxed clauses enter as new copies under new guards, and
// a replaced constraint is switched off by a unit on its selector.
#pragma once

#include <vector>

#include "engines/wms_base.hh"

// The relaxation variables of one or more merged cores, and the clauses of their
// at-most constraint (each also stands in the algorithm's hard_clauses). The oracle holds
// each of those clauses with the negated selector added; the selector is assumed while the
// cover lives, and fixed false once it is merged away.
class PM2Cover {
public:
  explicit PM2Cover(const std::vector<LINT>* core_vars) : vars(*core_vars) {}

  // Whether the two sorted variable lists share an element.
  bool intersects(const PM2Cover& other) const;
  // Adds other's core count and takes the sorted union of both variable lists.
  void merge_with(const PM2Cover& other);

  std::vector<LINT> vars;  // sorted ascending, no repeats
  MSClauses constraint_clauses;
  LINT core_count = 1;  // cores merged into the cover
  LINT selector = 0;
};

class WPM2 : public WMSAlgo {
public:
  // calc_lb is accepted and ignored. A weighted level ends the run (code 1).
  WPM2(MSClauses& hard, MSClauses& soft, MSWeights& weights, IDManager& ids, double time_limit,
       bool calc_lb, bool deterministic, bool rel_polar, bool verbose, bool with_atleast);
  WPM2(MSClauses& hard, MSClauses& soft, MSWeights& weights, IDManager& ids, double time_limit,
       bool calc_lb, bool deterministic, bool rel_polar, bool verbose);
  // Frees the core lists and the covers; the clause objects stay with the level driver.
  ~WPM2() override;

  // Ends the run (code 1) with PM2's message when a level of these weights is weighted.
  // The level driver asks for every level before it solves one, so nothing is printed
  // before the refusal; the constructors ask again for callers that do not.
  static void refuse_weighted(const MSWeights& weights);

  // The level first takes the disjoint cores (engines/wms_exhaust.hh), each its own cover,
  // when disjoint_first is on. On long upgrade cascades the cores found one by one merged
  // into covers of thousands of clauses, each found by a call dearer than the last.
  uint8_t solve() override;
  bool disjoint_first = true;
  void relax_unsat_core() override;
  void bound_unsat_cores(bool last_only) override;
  void split_unsat_core(LINT min_weight) override;

  // Takes each clause object of the list out of hard_clauses, frees it, empties the list.
  void remove_constraint(MSClauses& clauses);
  // The same for several lists at once.
  void remove_constraints(const std::vector<MSClauses*>& lists);
  // Merges the covers at the (ascending) indices into target and deletes them.
  void merge_covers(const std::vector<size_t>& indices, PM2Cover* target);
  // Makes the current core's cover, merged with every cover it meets; returns it.
  PM2Cover* update_covers();
  void add_atleast_constraint();
  void add_atmost_constraint(PM2Cover* cover);
  // The selectors of the live covers become the extra assumptions.
  void assume_covers();

  std::vector<LINT>* core_relax = nullptr;  // the current core's relaxation variables, sorted
  std::vector<std::vector<LINT>*> cores;    // the variables of every bounded core; owned
  std::vector<PM2Cover*> covers;            // pairwise disjoint; owned
  bool with_atleast;
};
