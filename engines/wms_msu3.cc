#include "engines/wms_msu3.hh"

#include <algorithm>
#include <iostream>
#include <unordered_set>

#include "clauses/clause_set.hh"
#include "encodings/card_networks.hh"
#include "encodings/wms_pbenc.hh"

WMSU3::WMSU3(MSClauses& hard, MSClauses& soft, MSWeights& weights, IDManager& ids,
             double time_limit, bool disj_cores_first, bool deterministic, bool rel_polar,
             bool verbose)
    : WMSAlgo(hard, soft, weights, ids, time_limit, disj_cores_first, deterministic, rel_polar,
              verbose) {}

WMSU3::~WMSU3() {}

// A soft clause is relaxed once its blocking literal is no longer its last literal.
bool WMSU3::is_relaxed(uint64_t soft_index) const {
  const MSClause& cl = *soft_clauses[soft_index];
  return cl[cl.size() - 1] != ms_pos(static_cast<uint64_t>(blocking_vars[soft_index]));
}

bool WMSU3::relax_new_core_clauses() {
  bool relaxed = false;
  for (uint64_t c : unsat_core) {
    if (is_relaxed(c)) continue;
    LINT r = static_cast<LINT>(++id_manager.top_id);
    soft_clauses[c]->push(ms_pos(static_cast<uint64_t>(r)));
    relax_vars.push_back(r);
    relax_weights.push_back(soft_weights[c]);
    relaxed = true;
  }
  return relaxed;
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
  remove_previous_constraint();
  add_relax_constraint();
}

// One pass over hard_clauses: erasing the clauses one by one would move the tail once per
// clause, quadratic in the size of a constraint that can hold millions of clauses.
void WMSU3::remove_previous_constraint() {
  if (constraint_clauses.empty()) return;
  std::unordered_set<MSClause*> gone(constraint_clauses.begin(), constraint_clauses.end());
  hard_clauses.erase(std::remove_if(hard_clauses.begin(), hard_clauses.end(),
                                    [&gone](MSClause* c) { return gone.count(c) != 0; }),
                     hard_clauses.end());
  for (MSClause* c : constraint_clauses) delete c;
  constraint_clauses.clear();
}

void WMSU3::add_relax_constraint() {
  BasicClauseSet set;
  LitVector vars(relax_vars.begin(), relax_vars.end());
  if (weighted) {
    LitVector ws(relax_weights.begin(), relax_weights.end());
    encode_atmost_pb(id_manager, set, vars, ws, cost);
  } else {
    CardinalityNetworks::encode_atmostN(id_manager, set, vars, cost);
  }
  if (deterministic) {
    for (BasicClause* c : set.sorted_by_id()) constraint_clauses.push_back(add_hard_clause(*c));
  } else {
    for (BasicClause* c : set) constraint_clauses.push_back(add_hard_clause(*c));
  }
  // Each core replaces the constraint, with fresh variables: kept in the registry, the
  // clauses of every constraint ever built would pile up (gigabytes on size levels). The
  // oracle's copies above are all that is used; a clause another set holds stays.
  set.clear_direct();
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
  for (;;) {
    if (ask_sat_oracle() != MS_FALSE) break;
    calc_unsat_core_w();
    std::vector<LINT> ws(relax_weights);
    for (uint64_t c : unsat_core)
      if (!is_relaxed(c)) ws.push_back(soft_weights[c]);
    if (!unsat_core.empty()) cost = refine_lower_bound(ws, cost);
    if (!process_unsat_core(bound)) return;
    if (verbose) print_progress();
    reinitialize_oracle();
  }
  if (verbose) std::cout << "c solving loop finished; current cost: " << cost << std::endl;
}
