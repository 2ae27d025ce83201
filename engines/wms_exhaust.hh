// The first phase of MSU1's levels (WMSU1::unweighted_phases for the unweighted ones), and
// of the levels of MSU3 and the binary search that run the core phases (WMSU3::phased):
// cores with weight splitting (on an unweighted level, the disjoint cores) and no
// bound, heaviest clauses first. It gives a lower bound (the cost), a model whose cost is
// an upper bound, and its cores, which each algorithm then takes up in its own way.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engines/wms_base.hh"

// The weight of the soft clauses that the oracle's model falsifies.
LINT model_cost(const WMSAlgo& algo);

struct CoreExhaustion {
  // Runs on the algorithm's oracle (see the .cc); raises its cost (and fixed_cost by the unit
  // cores, which it takes as such) and lowers its best_cost. MS_TRUE when it ended with a
  // model, MS_FALSE when the hard clauses fail, MS_UNDEF at the time limit. progress is
  // called after each core.
  uint8_t run(WMSAlgo& algo, const std::function<void()>& progress);

  std::vector<LINT> residue;                 // each clause's weight that no core took
  std::vector<std::vector<uint64_t>> cores;  // the cores of two or more clauses, in order
  std::vector<LINT> mins;                    // the weight each of them took
  std::vector<uint64_t> core_clauses;        // their clauses, in order of first appearance
  Minisat::vec<Minisat::lbool> best_model;   // the model of best_cost
};
