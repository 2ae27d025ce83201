#include "engines/wms_msu3.hh"

#include <algorithm>
#include <iostream>


WMSU3::WMSU3(MSClauses& hard, MSClauses& soft, MSWeights& weights, IDManager& ids,
             double time_limit, bool disj_cores_first, bool deterministic, bool rel_polar,
             bool verbose)
    : WMSAlgo(hard, soft, weights, ids, time_limit, disj_cores_first, deterministic, rel_polar,
              verbose) {
  incremental = true;
  bound.reset(new IncrementalBound(weighted, id_manager, [this](const std::vector<LINT>& lits) {
    MSClause* c = new MSClause();
    for (LINT l : lits) c->push(to_ms_lit(l));
    add_hard_clause(c);
  }));
}

WMSU3::~WMSU3() {}

uint8_t WMSU3::solve() {
  uint8_t r = WMSAlgo::solve();
  if (r == MS_TRUE) keep_bound();
  return r;
}

void WMSU3::keep_bound() {
  if (bound_lit == 0) return;
  MSClause* unit = new MSClause();
  unit->push(to_ms_lit(bound_lit));
  add_hard_clause(unit);
}

bool WMSU3::is_relaxed(uint64_t soft_index) const { return !relax_lits[soft_index].empty(); }

bool WMSU3::relax_new_core_clauses() {
  std::vector<LINT> vars, weights;
  for (uint64_t c : unsat_core) {
    if (is_relaxed(c)) continue;
    LINT r = static_cast<LINT>(++id_manager.top_id);
    check_ms_var(static_cast<uint64_t>(r));
    relax_clause(c, static_cast<uint64_t>(r));
    relax_vars.push_back(r);
    relax_weights.push_back(soft_weights[c]);
    vars.push_back(r);
    weights.push_back(soft_weights[c]);
  }
  bound->add(vars, weights);
  return !vars.empty();
}

void WMSU3::relax_unsat_core() { relax_new_core_clauses(); }

// Without a bound the relaxed clauses are free (their relaxation variables appear in
// no constraint), so a core made only of relaxed clauses means the hard clauses alone
// are unsatisfiable: stop instead of finding the same core forever.
bool WMSU3::process_unsat_core(bool bound) {
  if (unsat_core.empty()) return false;
  ++core_count;
  bool relaxed = relax_new_core_clauses();
  if (!bound && !relaxed) return false;
  if (bound) bound_unsat_cores(true);
  return true;
}

void WMSU3::bound_unsat_cores(bool) {
  bound_lit = bound->at_most(cost - fixed_cost);
  extra_assumptions.clear();
  if (bound_lit != 0) extra_assumptions.push_back(to_ms_lit(bound_lit));
}

LINT WMSU3::calc_unsat_core_w() {
  calc_unsat_core();
  return 0;
}

void WMSU3::split_unsat_core(LINT) {}

// The new cost is the least subset sum above the current one of the weights of every
// relaxation variable, those this core is about to create included. Leaving the new
// ones out could jump past the optimum: a core that adds a light clause next to a
// relaxed heavy one only proves that one more clause is falsified.
void WMSU3::solve_loop_w(bool bound) {
  take_top_level_unit_cores();
  for (;;) {
    if (ask_sat_oracle() != MS_FALSE) break;
    calc_unsat_core_w();
    std::vector<LINT> ws(relax_weights);
    for (uint64_t c : unsat_core)
      if (!is_relaxed(c)) ws.push_back(soft_weights[c]);
    if (!unsat_core.empty()) cost = fixed_cost + refine_lower_bound(ws, cost - fixed_cost);
    if (!process_unsat_core(bound)) return;
    if (verbose) print_progress();
    refresh_oracle();
  }
  if (verbose) std::cout << "c solving loop finished; current cost: " << cost << std::endl;
}
