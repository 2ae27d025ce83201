// MSU1, the algorithm of the default mode: every core of two or more soft clauses gets
// one fresh relaxation variable per clause and an at-most-one constraint over exactly
// these variables (a cardinality network). On weighted levels the heavier clauses of a
// core are split first, so the core is relaxed at its least weight.
#pragma once

#include <vector>

#include "engines/wms_base.hh"

class WMSU1 : public WMSAlgo {
public:
  // calc_lb is accepted and ignored: MSU1 computes no separate lower bound.
  WMSU1(MSClauses& hard, MSClauses& soft, MSWeights& weights, IDManager& ids, double time_limit,
        bool calc_lb, bool deterministic, bool rel_polar, bool verbose);
  ~WMSU1() override;

  // Weighted levels first take the cores of the first phase (engines/wms_exhaust.hh).
  uint8_t solve() override;
  // Unweighted levels take them too (the disjoint cores). On long upgrade cascades the
  // cores found one by one under the at-most-one constraints grew to thousands of
  // clauses, each found by a call dearer than the last.
  bool unweighted_phases = true;
  void relax_unsat_core() override;
  void bound_unsat_cores(bool last_only) override;
  void split_unsat_core(LINT min_weight) override;

  // Where each relaxed core's variables begin in relax_vars; core k spans entries
  // core_bounds[k - 1] .. core_bounds[k] - 1.
  std::vector<int32_t> core_bounds;
  int32_t last_bounded = 0;  // index into core_bounds of the last bounded core
};
