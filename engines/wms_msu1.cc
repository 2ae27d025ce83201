#include "engines/wms_msu1.hh"

#include <algorithm>
#include <cassert>
#include <numeric>

#include "clauses/clause_set.hh"
#include "engines/wms_exhaust.hh"

WMSU1::WMSU1(MSClauses& hard, MSClauses& soft, MSWeights& weights, IDManager& ids,
             double time_limit, bool /*calc_lb*/, bool deterministic, bool rel_polar,
             bool verbose)
    : WMSAlgo(hard, soft, weights, ids, time_limit, false, deterministic, rel_polar, verbose),
      core_bounds(1, 0) {
  // MSU1 only adds clauses: one oracle serves the whole level.
  incremental = true;
  // Thousands of guards are assumed in every call: keeping them on one decision level
  // spares the search from deciding them again after its backjumps.
  set_one_level_assumptions(true);
  // A clause gets a relaxation variable of its own in every core it is in, so a clause
  // kept needlessly in one core makes each later core larger: a core that keeps shrinking
  // is shrunk on.
  minimise_shares = 16;
}

WMSU1::~WMSU1() {}

void WMSU1::relax_unsat_core() {
  for (uint64_t c : unsat_core) {
    uint64_t r = ++id_manager.top_id;
    check_ms_var(r);
    relax_vars.push_back(static_cast<LINT>(r));
    relax_clause(c, r);
  }
  core_bounds.push_back(static_cast<int32_t>(relax_vars.size()));
}

void WMSU1::bound_unsat_cores(bool last_only) {
  int32_t last = static_cast<int32_t>(core_bounds.size()) - 1;
  int32_t first = last_only ? last : last_bounded + 1;
  for (int32_t k = std::max(first, 1); k <= last; ++k) {
    std::vector<LINT> vars(relax_vars.begin() + core_bounds[k - 1],
                           relax_vars.begin() + core_bounds[k]);
    add_at_most_one(vars);
  }
  last_bounded = last;
}


void WMSU1::split_unsat_core(LINT min_weight) {
  for (uint64_t c : unsat_core) {
    if (soft_weights[c] <= min_weight) continue;
    uint64_t e = ++id_manager.top_id;
    check_ms_var(e);
    LINT rest = soft_weights[c] - min_weight;
    soft_weights[c] = min_weight;
    // The copy: the same literals and relaxation literals under the blocking variable e.
    add_soft_clause(soft_clauses[c], rest, e, relax_lits[c]);
  }
}

// A weighted level starts with the cores of the first phase, taken up as MSU1 cores in
// their order: split at the weight the core took, relaxed, bounded at most one. Each is a
// core of the MSU1 formula it meets: the phase found it with only the clauses whose
// residue is left assumed (in MSU1 terms the split copies carrying that residue), and
// MSU1's formula assumes those too, so every model of it falsifies one of them. The
// phase already counted their weights in cost; its best model is an upper bound for
// the hardening. Then the usual loop goes on from there. An unweighted level takes the
// same way when unweighted_phases is on: its first phase gives the disjoint cores, each
// taken up as an MSU1 core without a split.
uint8_t WMSU1::solve() {
  if (!(weighted || unweighted_phases) || !incremental || !stratify) return WMSAlgo::solve();
  take_top_level_unit_cores();
  CoreExhaustion first;
  uint8_t r = first.run(*this, [this] {
    if (verbose) print_progress();
  });
  if (r != MS_TRUE) return r;
  // cur[c]: the soft clause that holds the residue of the phase's clause c.
  std::vector<uint64_t> cur(soft_clauses.size());
  std::iota(cur.begin(), cur.end(), uint64_t(0));
  for (std::size_t j = 0; j < first.cores.size(); ++j) {
    const LINT m = first.mins[j];
    unsat_core.clear();
    std::vector<bool> heavier;
    for (uint64_t c : first.cores[j]) {
      unsat_core.push_back(cur[c]);
      heavier.push_back(soft_weights[cur[c]] > m);
    }
    uint64_t copy = soft_clauses.size();
    split_unsat_core(m);
    for (std::size_t i = 0; i < heavier.size(); ++i)
      if (heavier[i]) cur[first.cores[j][i]] = copy++;
    assert(copy == soft_clauses.size());
    process_unsat_core(true);
    refresh_oracle();
  }
  unsat_core.clear();
  // From here each distinct weight is a stratum: the cores hold clauses of weights near
  // each other, and every satisfiable call gives a model for hardening, which leaves soft
  // only the clauses no heavier than the gap to the best model (so few strata remain).
  distinct_strata = true;
  return WMSAlgo::solve();
}
