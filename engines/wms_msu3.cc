#include "engines/wms_msu3.hh"

#include <algorithm>
#include <cassert>
#include <iostream>
#include <limits>

#include "clauses/clause_set.hh"
#include "encodings/pbenc.hh"
#include "encodings/wms_pbenc.hh"
#include "util/run_control.hh"


WMSU3::WMSU3(MSClauses& hard, MSClauses& soft, MSWeights& weights, IDManager& ids,
             double time_limit, bool disj_cores_first, bool deterministic, bool rel_polar,
             bool verbose)
    : WMSAlgo(hard, soft, weights, ids, time_limit, disj_cores_first, deterministic, rel_polar,
              verbose) {
  incremental = true;
  bound.reset(new IncrementalBound(
      weighted, id_manager,
      [this](const std::vector<LINT>& lits) {
        MSClause* c = new MSClause();
        for (LINT l : lits) c->push(to_ms_lit(l));
        oracle_vars();
        sat_oracle->addClause(*c);
        bound_clauses.emplace_back(bound->generation(), c);
      },
      [this](uint64_t generation) { drop_bound_clauses(generation); }));
}

WMSU3::~WMSU3() {
  for (const auto& entry : bound_clauses) delete entry.second;
}

// The oracle keeps the retired clauses, switched off by their unit; the later levels
// need not see them at all.
void WMSU3::drop_bound_clauses(uint64_t generation) {
  std::size_t kept = 0;
  for (const auto& entry : bound_clauses) {
    if (entry.first == generation) delete entry.second;
    else bound_clauses[kept++] = entry;
  }
  bound_clauses.resize(kept);
}

void WMSU3::publish_bound() {
  for (const auto& entry : bound_clauses) hard_clauses.push_back(entry.second);
  bound_clauses.clear();
}

uint8_t WMSU3::solve() {
  uint8_t r = solve_level();
  publish_bound();
  return r;
}

uint8_t WMSU3::solve_level() {
  if (weighted) {
    take_top_level_unit_cores();
    uint8_t r = exhaust_cores();
    if (r != MS_TRUE || (cost == best_cost && !translated_bound())) return r;
    // The first phase took the disjoint cores already.
    start_bound();
    solve_loop_w(true);
    if (sat_state.load() == MS_TRUE) keep_bound();
    return sat_state.load();
  }
  uint8_t r = WMSAlgo::solve();
  if (r == MS_TRUE) keep_bound();
  return r;
}

LINT WMSU3::model_cost() const { return ::model_cost(*this); }

// The clauses of the first phase's cores are relaxed at once: MSU3's first bounded calls
// would find them again.
uint8_t WMSU3::exhaust_cores() {
  uint8_t r = first.run(*this, [this] {
    if (verbose) print_progress();
  });
  if (r != MS_TRUE) return r;
  // The translated bound (a test path for the other pseudo-Boolean codes) always runs.
  if (cost == best_cost && !translated_bound()) return close_by_cores();
  return MS_TRUE;
}

void WMSU3::start_bound() {
  // No bound above the first phase's model is ever asked: MSU3 stops there, and the
  // search's upper end starts there.
  if (best_cost >= fixed_cost) bound->set_ceiling(best_cost - fixed_cost);
  unsat_core.clear();
  for (uint64_t c : first.core_clauses)
    if (active_soft[c]) unsat_core.push_back(c);
  relax_new_core_clauses();
  unsat_core.clear();
  refresh_oracle();
  bound_unsat_cores(true);
}

// The first phase met its own lower bound: a model costs exactly the sum of the cores'
// m's when it falsifies no clause with residue left and exactly one clause of each core
// (at least one it must, and a clause's parts sum to its weight: see exhaust_cores). So
// the level's optimal models are exactly those of the hard clauses, the clauses with
// residue, and "at most one clause of each core falsified". These constraints stand for
// the bound for the later levels; the relaxation variable of a core's clause stands for
// "falsified", and a final call gives the oracle an optimal model.
uint8_t WMSU3::close_by_cores() {
  std::vector<LINT> rel(soft_clauses.size(), 0);
  for (uint64_t c : first.core_clauses) {
    if (!active_soft[c]) continue;
    LINT r = static_cast<LINT>(++id_manager.top_id);
    check_ms_var(static_cast<uint64_t>(r));
    relax_clause(c, static_cast<uint64_t>(r));
    relax_vars.push_back(r);
    relax_weights.push_back(soft_weights[c]);
    rel[c] = r;
    if (first.residue[c] > 0) {
      MSClause* unit = new MSClause();
      unit->push(to_ms_lit(-r));
      add_hard_clause(unit);
    }
  }
  refresh_oracle();
  for (const std::vector<uint64_t>& core : first.cores) {
    std::vector<LINT> vars;
    for (uint64_t c : core)
      if (rel[c] != 0 && first.residue[c] == 0) vars.push_back(rel[c]);
    add_at_most_one(vars);
  }
  uint8_t r = ask_sat_oracle();
  // The best model of the first phase, its falsified clauses relaxed, satisfies all this.
  assert(r != MS_FALSE);
  if (r == MS_TRUE && verbose)
    write_output("c solving loop finished; current cost: " + std::to_string(cost) + "\n");
  return r;
}


// The later levels get the counters cut at the level's own bound and without spare
// slots, smaller than those the search needed.
void WMSU3::keep_bound() {
  if (weighted && !translated_bound() && cost >= fixed_cost) {
    bool rebuilt = bound->set_ceiling(cost - fixed_cost);
    if (bound->seal()) rebuilt = true;
    if (rebuilt) set_bound(cost);
  }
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
    sums.add(soft_weights[c]);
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

bool WMSU3::translated_bound() const { return weighted && pb_encoding != PB_ENC_BDD; }

uint64_t WMSU3::translations = 0;

// The whole constraint is translated again for each bound, through the weighted at-most
// dispatcher, under a fresh selector: the incremental oracle keeps every clause it got,
// so the constraint it replaces is switched off for good by the unit on its selector.
LINT WMSU3::translate_bound(LINT k) {
  if (bound_lit != 0) {
    MSClause* off = new MSClause();
    off->push(to_ms_lit(-bound_lit));
    add_hard_clause(off);
  }
  if (k >= bound->total()) return 0;
  BasicClauseSet set;
  LitVector lits(relax_vars), weights(relax_weights);
  encode_atmost_pb(id_manager, set, lits, weights, k);
  ++translations;
  const LINT selector = static_cast<LINT>(++id_manager.top_id);
  check_ms_var(static_cast<uint64_t>(selector));
  std::vector<BasicClause*> clauses;
  if (deterministic) clauses = set.sorted_by_id();
  else clauses.assign(set.begin(), set.end());
  for (BasicClause* c : clauses) {
    MSClause* clause = new MSClause();
    for (LINT l : c->lits) clause->push(to_ms_lit(l));
    clause->push(to_ms_lit(-selector));
    add_hard_clause(clause);
  }
  return selector;
}

void WMSU3::bound_unsat_cores(bool) { set_bound(cost); }

void WMSU3::set_bound(LINT k) {
  bound_lit = translated_bound() ? translate_bound(k - fixed_cost) : bound->at_most(k - fixed_cost);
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
// Lower-bound jumps: once a call at the cost fails on the bound alone, the next calls
// bound the relaxation variables at cost + delta - 1, delta doubling while they keep
// failing on the bound alone. Such a failure proves every model dearer than the probe:
// a model m of the level with cost(m) <= p would satisfy every clause of the core (the
// hard clauses, and the relaxed clauses with r = "m falsifies the clause", whose weight
// is at most cost(m) <= p). So the cost becomes the least subset sum above p, still a
// lower bound. A satisfiable probe is an upper bound (best_cost) and starts delta at 1
// again; a core with new clauses relaxes them, and moves the cost only at delta 1. No
// probe and no cost goes past the best model's cost: a call at that bound is
// satisfiable once that model's falsified clauses are relaxed. The loop ends only on a
// satisfiable call at the cost itself, which is then the optimum.
void WMSU3::solve_loop_w(bool bound) {
  take_top_level_unit_cores();
  LINT delta = 1;
  for (;;) {
    LINT probe = cost;
    if (bound && delta > 1) {
      if (__builtin_add_overflow(cost, delta - 1, &probe)) probe = std::numeric_limits<LINT>::max();
      if (best_cost >= 0) probe = std::min(probe, best_cost - 1);
      probe = std::max(probe, cost);
    }
    if (bound && probe != cost) set_bound(probe);
    uint8_t r = ask_sat_oracle();
    if (r == MS_UNDEF) break;
    if (r == MS_TRUE) {
      if (probe == cost) break;
      LINT c = model_cost();
      if (best_cost < 0 || c < best_cost) best_cost = c;
      delta = 1;
      set_bound(cost);
      continue;
    }
    calc_unsat_core_w();
    if (unsat_core.empty()) return;
    ++core_count;
    const bool relaxed = relax_new_core_clauses();
    // Without a bound a core of relaxed clauses only means the hard clauses fail.
    if (!relaxed && !bound) return;
    if (!relaxed) {
      cost = fixed_cost + sums.next_above(probe - fixed_cost);
      if (delta <= std::numeric_limits<LINT>::max() / 2) delta *= 2;
    } else if (probe == cost) {
      cost = fixed_cost + sums.next_above(cost - fixed_cost);
    }
    if (best_cost >= 0) cost = std::min(cost, best_cost);
    if (bound) set_bound(cost);
    if (verbose) print_progress();
    refresh_oracle();
  }
  if (verbose) write_output("c solving loop finished; current cost: " + std::to_string(cost) + "\n");
}
