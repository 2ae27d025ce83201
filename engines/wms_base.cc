#include "engines/wms_base.hh"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <climits>
#include <ctime>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

#include "clauses/clause_set.hh"
#include "encodings/card_networks.hh"
#include "encodings/wms_bound.hh"
#include "engines/shrink_budget.hh"
#include "util/run_control.hh"

double cpu_seconds() { return static_cast<double>(clock()) / 1000000.0; }

WMSAlgo::WMSAlgo(MSClauses& hard, MSClauses& soft, MSWeights& weights, IDManager& ids,
                 double time_limit, bool disj_cores_first, bool /*deterministic*/, bool rel_polar,
                 bool verbose)
    : orig_top_id(ids.top_id),
      id_manager(ids),
      blocking_index(100),
      hard_clauses(hard),
      active_soft(soft.size(), true),
      disj_cores_first(disj_cores_first),
      rel_polar(rel_polar),
      verbose(verbose),
      start_time(cpu_seconds()),
      time_limit(time_limit) {
  top_weight = level_top_weight(weights);
  weighted = weighted_level(weights);

  active_soft.clear();
  for (std::size_t i = 0; i < soft.size(); ++i) {
    uint64_t b = ++id_manager.top_id;
    check_ms_var(b);
    add_soft_clause(soft[i], weights[i], b);
  }
  initialize_oracle();
  if (verbose) cost_width = 1 + static_cast<int32_t>(std::to_string(top_weight).size());
  if (time_limit != -1.0) watchdog.reset(new Watchdog());
}

LINT WMSAlgo::level_top_weight(const MSWeights& weights) {
  // Summed without overflow: a level's weights may be sizes in bytes.
  LINT sum = 1;
  for (LINT w : weights)
    if (__builtin_add_overflow(sum, w, &sum)) sum = std::numeric_limits<LINT>::max();
  return sum;
}

WMSAlgo::~WMSAlgo() {
  watchdog.reset();
  delete sat_oracle;
}

void WMSAlgo::level_model(uint64_t nvars, std::vector<bool>& bits) const {
  const Minisat::vec<Minisat::lbool>& values = sat_oracle->model;
  const uint64_t last = std::min<uint64_t>(orig_top_id, nvars);
  bits.assign(nvars + 1, false);
  for (uint64_t v = 1; v <= last && v < static_cast<uint64_t>(values.size()); ++v)
    bits[v] = Minisat::toInt(values[static_cast<int>(v)]) == MS_TRUE;
}

void WMSAlgo::set_guard(uint64_t c, Minisat::Var g) {
  assert(g >= 0);
  if (static_cast<std::size_t>(g) >= guard_owner.size()) guard_owner.resize(g + 1, -1);
  guards[c] = g;
  guard_owner[g] = static_cast<int64_t>(c);
}

void WMSAlgo::oracle_clause(uint64_t c, Minisat::Var guard, Minisat::vec<Minisat::Lit>& out) const {
  const MSClause& own = *soft_clauses[c];
  const std::vector<Minisat::Lit>& relax = relax_lits[c];
  out.clear();
  out.capacity(own.size() + 1 + static_cast<int>(relax.size()));
  for (int i = 0; i < own.size(); ++i) out.push_(own[i]);
  out.push_(Minisat::mkLit(guard, false));
  for (Minisat::Lit r : relax) out.push_(r);
}

void WMSAlgo::full_clause(uint64_t c, Minisat::vec<Minisat::Lit>& out) const {
  oracle_clause(c, static_cast<Minisat::Var>(blocking_vars[c]), out);
}

void WMSAlgo::add_soft_clause(MSClause* c, LINT weight, uint64_t blocking,
                              const std::vector<Minisat::Lit>& relax) {
  std::size_t index = soft_clauses.size();
  soft_clauses.push_back(c);
  relax_lits.push_back(relax);
  soft_weights.push_back(weight);
  active_soft.push_back(true);
  hardened.push_back(false);
  blocking_vars.push_back(static_cast<LINT>(blocking));
  blocking_index[blocking] = index;
  assumptions.push(~ms_pos(blocking));
  guards.push_back(0);
  set_guard(index, static_cast<Minisat::Var>(blocking));
  if (incremental && sat_oracle != nullptr) {
    oracle_vars();
    Minisat::vec<Minisat::Lit> clause;
    full_clause(index, clause);
    sat_oracle->addClause(clause);
  }
}

void WMSAlgo::oracle_vars() {
  check_ms_var(id_manager.top_id);
  while (static_cast<uint64_t>(sat_oracle->nVars()) <= id_manager.top_id) sat_oracle->newVar();
}

void WMSAlgo::initialize_oracle() {
  sat_oracle = new Minisat::MiniSatExt();
  sat_oracle->one_level = one_level_assumptions;
  ++oracle_builds;
  oracle_vars();
  // setPolarity(v, l_True) makes MiniSat try v = false first.
  if (rel_polar)
    for (LINT r : relax_vars)
      sat_oracle->setPolarity(static_cast<Minisat::Var>(r), Minisat::lbool(uint8_t(0)));
  // The clause objects lie scattered on the heap: fetch the headers and literals of the
  // next ones while one is added.
  const std::size_t n = hard_clauses.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 16 < n) __builtin_prefetch(hard_clauses[i + 16]);
    if (i + 8 < n) __builtin_prefetch(static_cast<Minisat::Lit*>(*hard_clauses[i + 8]));
    sat_oracle->addClause(*hard_clauses[i]);
  }
  const std::size_t m = soft_clauses.size();
  Minisat::vec<Minisat::Lit> clause;
  for (std::size_t i = 0; i < m; ++i) {
    if (i + 16 < m) __builtin_prefetch(soft_clauses[i + 16]);
    if (i + 8 < m) __builtin_prefetch(static_cast<Minisat::Lit*>(*soft_clauses[i + 8]));
    set_guard(i, static_cast<Minisat::Var>(blocking_vars[i]));
    hardened[i] = false;
    if (!active_soft[i]) continue;
    full_clause(i, clause);
    sat_oracle->addClause(clause);
  }
  dirty.clear();
  apply_phase_hints();
}

void WMSAlgo::set_one_level_assumptions(bool on) {
  one_level_assumptions = on;
  if (sat_oracle != nullptr) sat_oracle->one_level = on;
}

void WMSAlgo::set_phase_hints(const std::vector<Minisat::Lit>& hints) {
  phase_hints = hints;
  if (sat_oracle != nullptr) apply_phase_hints();
}

// The level's own unit soft clauses last: what it prefers comes first.
void WMSAlgo::apply_phase_hints() {
  const int n = sat_oracle->nVars();
  for (Minisat::Lit l : phase_hints)
    if (Minisat::var(l) < n) sat_oracle->suggest_phase(l, 1);
  for (std::size_t i = 0; i < soft_clauses.size(); ++i)
    if (active_soft[i] && soft_clauses[i]->size() == 1) sat_oracle->suggest_phase((*soft_clauses[i])[0], 2);
}

void WMSAlgo::reinitialize_oracle() {
  delete sat_oracle;
  sat_oracle = nullptr;
  initialize_oracle();
}

// A clause in the oracle cannot gain a literal. The relaxed clause enters as a new copy
// under a fresh guard, and the old copy is satisfied for good by its old guard, which is
// no longer assumed; the level's own view of the clause keeps its blocking variable.
void WMSAlgo::refresh_oracle() {
  if (!incremental) {
    reinitialize_oracle();
    return;
  }
  Minisat::vec<Minisat::Lit> copy;
  for (uint64_t c : dirty) {
    if (!active_soft[c]) continue;
    uint64_t g = ++id_manager.top_id;
    oracle_vars();
    sat_oracle->addClause(ms_pos(static_cast<uint64_t>(guards[c])));
    oracle_clause(c, static_cast<Minisat::Var>(g), copy);
    sat_oracle->addClause(copy);
    set_guard(c, static_cast<Minisat::Var>(g));
    if (fix_relaxed_guards) sat_oracle->addClause(~ms_pos(g));
  }
  dirty.clear();
}

void WMSAlgo::relax_clause(uint64_t c, uint64_t r) {
  relax_lits[c].push_back(ms_pos(r));
  if (incremental) dirty.push_back(c);
}

void WMSAlgo::collect_assumptions() {
  assumptions.clear();
  for (std::size_t i = 0; i < soft_clauses.size(); ++i)
    if (active_soft[i] && !hardened[i] && soft_weights[i] >= threshold)
      assumptions.push(~ms_pos(static_cast<uint64_t>(guards[i])));
  for (Minisat::Lit l : extra_assumptions) assumptions.push(l);
}

uint8_t WMSAlgo::ask_sat_oracle() {
  if (incremental) collect_assumptions();
  return ask_sat_oracle(assumptions);
}

uint8_t WMSAlgo::ask_sat_oracle(const Minisat::vec<Minisat::Lit>& assumps) {
  sat_state.store(MS_UNDEF);
  const uint64_t props_before = sat_oracle->propagations;
  Minisat::lbool r = Minisat::lbool(uint8_t(MS_UNDEF));
  if (!lazy_assumptions) {
    r = oracle_call(assumps);
  } else {
    // MiniSat gives each assumption a decision level of its own and assumes them all
    // again below every backjump: with one per soft clause most of a call is spent
    // there. So a soft clause's guard is assumed only once a model has falsified it;
    // the others are left to the search, tried false first. A core under fewer
    // assumptions is a core under all; a model that satisfies every assumption left
    // out answers the whole call, and one that does not brings the ones it falsifies
    // in for the next try, up to lazy_tries tries.
    Minisat::vec<Minisat::Lit> needed;
    for (int tries = 1;; ++tries) {
      if (tries > lazy_tries) {
        // Each model falsifies others: the call goes on under every assumption.
        r = oracle_call(assumps);
        break;
      }
      needed.clear();
      for (int i = 0; i < assumps.size(); ++i) {
        const Minisat::Lit l = assumps[i];
        const std::size_t v = static_cast<std::size_t>(Minisat::var(l));
        if (!deferrable(v) || (v < assumed.size() && assumed[v])) {
          needed.push(l);
        } else {
          sat_oracle->setPolarity(Minisat::var(l), Minisat::lbool(Minisat::sign(l)));
          sat_oracle->decide_early(Minisat::var(l), 3);
        }
      }
      r = oracle_call(needed);
      if (Minisat::toInt(r) != MS_TRUE || needed.size() == assumps.size()) break;
      bool all = true;
      for (int i = 0; i < assumps.size(); ++i) {
        const Minisat::Lit l = assumps[i];
        if (sat_oracle->modelValue(l) == Minisat::lbool(uint8_t(MS_TRUE))) continue;
        const std::size_t v = static_cast<std::size_t>(Minisat::var(l));
        if (v >= assumed.size()) assumed.resize(v + 1, false);
        assumed[v] = true;
        all = false;
      }
      if (all) break;
    }
  }
  if (minimise_cores && Minisat::toInt(r) == MS_FALSE)
    minimise_core(sat_oracle->propagations - props_before);
  // Without budgets MiniSat answers undefined only when the watchdog stopped it.
  if (Minisat::toInt(r) == MS_UNDEF) write_output("c interrupted!\n");
  sat_state.store(static_cast<uint8_t>(Minisat::toInt(r)));
  return sat_state.load();
}

// Every call here assumes a subset of a core, so an unsatisfiable answer's conflict is a
// core too, never larger; a satisfiable or stopped try only keeps the literal it left out.
// The later relaxations then take fewer clauses, which keeps their cores small as well.
void WMSAlgo::minimise_core(uint64_t call_props) {
  Minisat::vec<Minisat::Lit> core;
  for (int i = 0; i < sat_oracle->conflict.size(); ++i) core.push(~sat_oracle->conflict[i]);
  // A core of two from the one-level oracle may hold a core of one that propagation
  // alone shows: its conflict is found from all the assumptions at once, where MiniSat's
  // own propagates them one after the other. A core of two is not shrunk further.
  if (core.size() == 2 && one_level_assumptions) {
    for (int i = 0; i < 2; ++i)
      if (sat_oracle->fails_alone(core[i])) {
        const Minisat::Lit unit = core[i];
        sat_oracle->conflict.clear();
        sat_oracle->conflict.push(~unit);
        return;
      }
  }
  if (core.size() <= 2) return;
  ShrinkBudget budget(minimise_effort, minimise_floor, call_props, minimise_shares, minimise_window,
                      minimise_gain);
  const uint64_t start = sat_oracle->propagations;
  auto left = [&]() { return budget.left(sat_oracle->propagations - start); };
  auto take = [&](const Minisat::vec<Minisat::Lit>& conflict) {
    core.clear();
    for (int i = 0; i < conflict.size(); ++i) core.push(~conflict[i]);
  };
  Minisat::vec<Minisat::Lit> trial;
  Minisat::lbool r;
  const Minisat::lbool unsat = Minisat::lbool(uint8_t(MS_FALSE));
  // Solved again under its own assumptions, a core often comes back smaller.
  for (int round = 0; round < 3 && left() > 0; ++round) {
    sat_oracle->setPropBudget(static_cast<int64_t>(left()));
    core.copyTo(trial);
    r = oracle_call(trial);
    if (r != unsat || sat_oracle->conflict.size() >= core.size()) {
      if (r == unsat) take(sat_oracle->conflict);
      break;
    }
    const int before = core.size();
    take(sat_oracle->conflict);
    budget.note_try(before, core.size());
  }
  // Each literal left out in turn, the last ones first; a literal whose try is satisfiable
  // or runs out of its budget stays. A literal without which a core is satisfiable is in
  // every core inside it, so the literals tried before stay when a try shrinks the core
  // (kept in their order); with every try finished the core is minimal.
  std::vector<bool> tried;
  std::vector<bool> in_conflict;
  for (;;) {
    int i = core.size() - 1;
    while (i >= 0) {
      const std::size_t v = static_cast<std::size_t>(Minisat::var(core[i]));
      if (v >= tried.size() || !tried[v]) break;
      --i;
    }
    if (i < 0 || core.size() <= 1 || left() == 0) break;
    const std::size_t v = static_cast<std::size_t>(Minisat::var(core[i]));
    if (v >= tried.size()) tried.resize(v + 1, false);
    tried[v] = true;
    trial.clear();
    for (int j = 0; j < core.size(); ++j)
      if (j != i) trial.push(core[j]);
    sat_oracle->setConfBudget(minimise_try_conflicts);
    sat_oracle->setPropBudget(static_cast<int64_t>(left()));
    sat_oracle->decision_streak = minimise_try_streak;
    r = oracle_call(trial);
    sat_oracle->decision_streak = -1;
    if (r != unsat) {
      budget.note_try(core.size(), core.size());
      continue;
    }
    const int before = core.size();
    const Minisat::vec<Minisat::Lit>& conflict = sat_oracle->conflict;
    for (int j = 0; j < conflict.size(); ++j) {
      const std::size_t u = static_cast<std::size_t>(Minisat::var(conflict[j]));
      if (u >= in_conflict.size()) in_conflict.resize(u + 1, false);
      in_conflict[u] = true;
    }
    int kept = 0;
    for (int j = 0; j < core.size(); ++j) {
      const std::size_t u = static_cast<std::size_t>(Minisat::var(core[j]));
      if (u < in_conflict.size() && in_conflict[u]) core[kept++] = core[j];
    }
    core.shrink(core.size() - kept);
    budget.note_try(before, core.size());
    for (int j = 0; j < conflict.size(); ++j)
      in_conflict[static_cast<std::size_t>(Minisat::var(conflict[j]))] = false;
  }
  sat_oracle->budgetOff();
  sat_oracle->model.clear();
  sat_oracle->conflict.clear();
  for (int i = 0; i < core.size(); ++i) sat_oracle->conflict.push(~core[i]);
}

bool WMSAlgo::deferrable(std::size_t v) const { return v < guard_owner.size() && guard_owner[v] >= 0; }

Minisat::lbool WMSAlgo::oracle_call(const Minisat::vec<Minisat::Lit>& assumps) {
  Minisat::lbool r = Minisat::lbool(uint8_t(MS_UNDEF));
  if (time_limit == -1.0) {
    r = sat_oracle->solve_assumptions(assumps);
  } else if (time_limit - DBL_EPSILON > cpu_seconds() - start_time) {
    watchdog->arm(sat_oracle, start_time + time_limit - DBL_EPSILON);
    r = sat_oracle->solve_assumptions(assumps);
    watchdog->disarm();
  }
  return r;
}

void WMSAlgo::calc_unsat_core() {
  unsat_core.clear();
  const Minisat::vec<Minisat::Lit>& conflict = sat_oracle->conflict;
  for (int i = 0; i < conflict.size(); ++i) {
    std::size_t v = static_cast<std::size_t>(Minisat::var(conflict[i]));
    if (v < guard_owner.size() && guard_owner[v] >= 0)
      unsat_core.push_back(static_cast<uint64_t>(guard_owner[v]));
  }
}

LINT WMSAlgo::calc_unsat_core_w() {
  unsat_core.clear();
  if (sat_oracle->conflict.size() == 0) return 0;
  calc_unsat_core();
  LINT least = std::numeric_limits<LINT>::max();
  for (uint64_t c : unsat_core)
    if (soft_weights[c] < least) least = soft_weights[c];
  split_unsat_core(least);
  return least;
}

bool WMSAlgo::process_unsat_core(bool bound) {
  if (!core_found()) return false;
  // Under fixed guards a lone clause may have failed together with a bound on relaxed
  // clauses: a unit core only when it is all of the conflict.
  if (unsat_core.size() == 1 && (!fix_relaxed_guards || sat_oracle->conflict.size() == 1)) {
    remove_unit_core();
    return true;
  }
  ++core_count;
  relax_unsat_core();
  if (bound) bound_unsat_cores(true);
  return true;
}

// The units go to hard_clauses for the later levels. An incremental oracle gets all but
// the one on the blocking variable: its live copy of the clause is satisfied by its guard
// instead, which is never assumed again.
void WMSAlgo::remove_unit_core() {
  uint64_t c = unsat_core[0];
  active_soft[c] = false;
  MSClause clause;
  full_clause(c, clause);
  Minisat::Var blocking = static_cast<Minisat::Var>(blocking_vars[c]);
  for (int i = 0; i < clause.size(); ++i) {
    MSClause* unit = new MSClause();
    unit->push(~clause[i]);
    hard_clauses.push_back(unit);
    if (incremental && Minisat::var(clause[i]) != blocking) sat_oracle->addClause(~clause[i]);
  }
  if (incremental) sat_oracle->addClause(ms_pos(static_cast<uint64_t>(guards[c])));
}

void WMSAlgo::take_top_level_unit_cores() {
  if (unit_cores_taken) return;
  unit_cores_taken = true;
  if (!sat_oracle->simplify()) return;
  bool taken = false;
  const std::size_t n = soft_clauses.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!active_soft[i] || hardened[i]) continue;
    const MSClause& clause = *soft_clauses[i];
    const Minisat::lbool f = Minisat::lbool(uint8_t(MS_FALSE));
    bool falsified = true;
    for (int j = 0; j < clause.size() && falsified; ++j)
      falsified = sat_oracle->value(clause[j]) == f;
    for (std::size_t j = 0; j < relax_lits[i].size() && falsified; ++j)
      falsified = sat_oracle->value(relax_lits[i][j]) == f;
    if (!falsified) continue;
    unsat_core.assign(1, i);
    LINT w = weighted ? soft_weights[i] : 1;
    cost += w;
    fixed_cost += w;
    remove_unit_core();
    taken = true;
    if (verbose) print_progress();
  }
  if (taken && !incremental) reinitialize_oracle();
}

namespace {

// The strata: weights between two consecutive powers of two are solved together.
LINT stratum_of(LINT w) {
  assert(w > 0);
  return LINT(1) << (63 - __builtin_clzll(static_cast<unsigned long long>(w)));
}

}  // namespace

LINT WMSAlgo::falsified_threshold() const {
  const Minisat::lbool t = Minisat::lbool(uint8_t(MS_TRUE));
  LINT top = 0;
  for (std::size_t i = 0; i < soft_clauses.size(); ++i) {
    if (!active_soft[i] || hardened[i] || soft_weights[i] >= threshold || soft_weights[i] <= 0) continue;
    const LINT s = distinct_strata ? soft_weights[i] : stratum_of(soft_weights[i]);
    if (s <= top) continue;
    const MSClause& clause = *soft_clauses[i];
    bool satisfied = false;
    for (int j = 0; j < clause.size() && !satisfied; ++j) satisfied = sat_oracle->modelValue(clause[j]) == t;
    for (std::size_t j = 0; j < relax_lits[i].size() && !satisfied; ++j)
      satisfied = sat_oracle->modelValue(relax_lits[i][j]) == t;
    if (!satisfied) top = s;
  }
  return top;
}

LINT WMSAlgo::next_threshold() const {
  LINT next = 0;
  for (std::size_t i = 0; i < soft_clauses.size(); ++i)
    if (active_soft[i] && !hardened[i] && soft_weights[i] < threshold && soft_weights[i] > 0)
      next = std::max(next, distinct_strata ? soft_weights[i] : stratum_of(soft_weights[i]));
  return next;
}

// Each core of weight m turns the formula into one whose optimum is exactly m lower (a
// model of the old formula relaxes one falsified clause of the core; a model of the new
// one relaxes at most one and so costs at most m more on the old). So the optimum of the
// current formula is the level's optimum minus cost, at most best_cost - cost, and a
// clause heavier than that is satisfied by every optimal model of it: making it hard
// keeps the optimum. Which clauses are assumed only decides which cores are found first.
void WMSAlgo::harden_by_model() {
  LINT model_cost = 0;
  for (std::size_t i = 0; i < soft_clauses.size(); ++i) {
    const MSClause& clause = *soft_clauses[i];
    bool satisfied = false;
    for (int j = 0; j < clause.size() && !satisfied; ++j)
      satisfied = sat_oracle->modelValue(clause[j]) == Minisat::lbool(uint8_t(MS_TRUE));
    if (!satisfied && __builtin_add_overflow(model_cost, soft_weights[i], &model_cost))
      model_cost = std::numeric_limits<LINT>::max();
  }
  if (best_cost < 0 || model_cost < best_cost) best_cost = model_cost;
  LINT gap = best_cost - cost;
  for (std::size_t i = 0; i < soft_clauses.size(); ++i) {
    if (!active_soft[i] || hardened[i] || soft_weights[i] <= gap) continue;
    hardened[i] = true;
    sat_oracle->addClause(~ms_pos(static_cast<uint64_t>(guards[i])));
  }
}

void WMSAlgo::print_progress() {
  std::string text = std::to_string(cost);
  if (static_cast<int32_t>(text.size()) < cost_width) text.resize(cost_width, ' ');
  write_output("c current cost: " + text + "; core size: " + std::to_string(unsat_core.size()) + "\n");
}

void WMSAlgo::solve_loop(bool bound) {
  take_top_level_unit_cores();
  for (;;) {
    ask_sat_oracle();
    if (sat_state.load() != MS_FALSE) break;
    calc_unsat_core();
    ++cost;
    if (!process_unsat_core(bound)) return;
    if (verbose) print_progress();
    refresh_oracle();
  }
  if (verbose) write_output("c solving loop finished; current cost: " + std::to_string(cost) + "\n");
}

void WMSAlgo::solve_loop_w(bool bound) {
  take_top_level_unit_cores();
  const bool strata = incremental && stratify;
  threshold = 0;
  if (strata) {
    threshold = std::numeric_limits<LINT>::max();
    threshold = next_threshold();
  }
  for (;;) {
    ask_sat_oracle();
    if (strata && sat_state.load() == MS_TRUE) {
      // Satisfiable with the lighter clauses left out: lower the threshold; the level is
      // solved once a call that assumed every clause is satisfiable.
      harden_by_model();
      LINT next = next_threshold();
      // The model satisfies every clause of the strata above the heaviest one it leaves
      // false (with its guard false): each of their calls would have a model, so the
      // threshold goes down to that stratum at once (to 1 when there is none).
      if (next > 0) next = std::max<LINT>(falsified_threshold(), 1);
      // Clauses hardened after a call that left lighter ones out may be false in its
      // model: the level ends on a call that assumed every clause still soft.
      if (next == 0 && threshold <= 1) break;
      threshold = next == 0 ? 1 : next;
      continue;
    }
    if (sat_state.load() != MS_FALSE) break;
    cost += calc_unsat_core_w();
    if (!process_unsat_core(bound)) return;
    if (verbose) print_progress();
    refresh_oracle();
  }
  threshold = 0;
  if (verbose) write_output("c solving loop finished; current cost: " + std::to_string(cost) + "\n");
}

uint8_t WMSAlgo::solve() {
  if (disj_cores_first) {
    if (weighted) solve_loop_w(false);
    else solve_loop(false);
    if (sat_state.load() != MS_TRUE) return sat_state.load();
    bound_unsat_cores(false);
    refresh_oracle();
  }
  if (weighted) solve_loop_w(true);
  else solve_loop(true);
  return sat_state.load();
}

void WMSAlgo::calc_disj_cores() {
  if (weighted) solve_loop_w(false);
  else solve_loop(false);
}

LINT WMSAlgo::refine_lower_bound(const MSWeights& w, LINT a) {
  if (!weighted) return a + 1;
  // The subset sums as one bit per sum. Size weights sum to billions: beyond these bounds
  // the plain a + 1, still a valid lower bound, is returned.
  const uint64_t max_bits = uint64_t(1) << 27;   // 16 MiB
  const uint64_t max_word_ops = uint64_t(1) << 28;
  uint64_t sum = 0;
  for (LINT x : w) {
    if (x < 0 || __builtin_add_overflow(sum, static_cast<uint64_t>(x), &sum)) return a + 1;
  }
  if (sum + 1 > max_bits) return a + 1;
  uint64_t words = sum / 64 + 1;
  if (!w.empty() && words > max_word_ops / w.size()) return a + 1;
  SubsetSums sums(max_bits);
  for (LINT x : w)
    if (x != 0) sums.add(x);
  // A negative bound asks for the least non-empty sum, as a bound of 0 does.
  return sums.next_above(std::max<LINT>(a, 0));
}

MSClause* WMSAlgo::add_hard_clause(const BasicClause& c) {
  MSClause* clause = new MSClause();
  for (LINT l : c.lits) clause->push(to_ms_lit(l));
  return add_hard_clause(clause);
}

MSClause* WMSAlgo::add_hard_clause(MSClause* c) {
  hard_clauses.push_back(c);
  if (incremental && sat_oracle != nullptr) {
    oracle_vars();
    sat_oracle->addClause(*c);
  }
  return c;
}

void WMSAlgo::dump_formula(std::ostream& out) {
  bool plain = top_weight == 1;
  out << (plain ? "p cnf " : "p wcnf ") << id_manager.top_id << " "
      << soft_clauses.size() + hard_clauses.size();
  if (!plain) out << " " << top_weight;
  out << "\n";
  for (MSClause* c : hard_clauses) dump_clause(out, c, INT32_MAX, top_weight);
  MSClause clause;
  for (std::size_t i = 0; i < soft_clauses.size(); ++i) {
    full_clause(i, clause);
    dump_clause(out, &clause, static_cast<int32_t>(blocking_vars[i]), soft_weights[i]);
  }
}

void WMSAlgo::dump_clause(std::ostream& out, const MSClause* c, int32_t skipped_var,
                          LINT weight) {
  if (top_weight != 1) out << weight << " ";
  for (int i = 0; i < c->size(); ++i) {
    Minisat::Lit l = (*c)[i];
    if (Minisat::var(l) == skipped_var) continue;
    out << from_ms_lit(l) << " ";
  }
  out << "0\n";
}

void WMSAlgo::add_at_most_one(const std::vector<LINT>& vars) {
  BasicClauseSet set;
  std::size_t n = vars.size();
  if (n == 2) {
    set.create_binary_clause(-vars[0], -vars[1]);
  } else if (n >= 3) {
    std::vector<LINT> inputs(vars), outputs;
    LINT pad = 0;
    if (n % 2 == 1) {
      pad = static_cast<LINT>(++id_manager.top_id);
      inputs.push_back(pad);
      set.create_unit_clause(-pad);
    }
    CardinalityNetworks::card_netwrk_recur(id_manager, set, inputs, outputs, pad, 2);
    set.create_unit_clause(-outputs[1]);
  }
  for (BasicClause* c : set.sorted_by_id()) add_hard_clause(*c);
}
