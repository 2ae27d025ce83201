#include "rodozo/rodozo_weighted.hh"

#include <sys/resource.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <iostream>
#include <limits>

#include "engines/shrink_budget.hh"
#include "engines/wms_base.hh"
#include "util/run_control.hh"

namespace Rodozo {

namespace {

Minisat::Lit to_lit(int32_t code) { return Minisat::toLit(code); }

}  // namespace

double user_cpu_time() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
}

void check_var(int64_t var) {
  if (var < 0) var = -var;
  if (var <= kMaxVar) return;
  std::cerr << "Variable id " << var << " does not fit in the rodozo solver's 32-bit literals"
            << " (largest id " << kMaxVar << "). Exiting." << std::endl;
  end_run(1);
}

int32_t fresh_var(int32_t& top) {
  check_var(static_cast<int64_t>(top) + 1);
  return ++top;
}

void TimeLimit::set_deadline(double cpu_second) {
  deadline = cpu_second;
  if (!watchdog) watchdog.reset(new Watchdog());
}

lbool TimeLimit::run(Minisat::Solver& solver, const Minisat::vec<Minisat::Lit>& assumptions) {
  // The oracles of the engine run their own search step (assumptions on one level).
  auto* ext = dynamic_cast<Minisat::MiniSatExt*>(&solver);
  auto call = [&] { return ext != nullptr ? ext->solve_assumptions(assumptions) : solver.solveLimited(assumptions); };
  if (!watchdog) return call();
  lbool result = l_Undef;
  if (!was_stopped && cpu_seconds() < deadline) {
    watchdog->arm(&solver, deadline);
    result = call();
    watchdog->disarm();
  }
  return result;
}

lbool TimeLimit::solve(Minisat::Solver& solver, const Minisat::vec<Minisat::Lit>& assumptions) {
  solver.budgetOff();
  const lbool result = run(solver, assumptions);
  // No budget is set, so only the watchdog makes MiniSat answer undefined.
  if (result == l_Undef) was_stopped = true;
  return result;
}

lbool TimeLimit::solve_within(Minisat::Solver& solver, const Minisat::vec<Minisat::Lit>& assumptions,
                              int64_t conflicts, int64_t propagations) {
  // MiniSat counts a budget from the solver's counters; a negative one is none.
  solver.budgetOff();
  if (conflicts >= 0) solver.setConfBudget(conflicts);
  if (propagations >= 0) solver.setPropBudget(propagations);
  const lbool result = run(solver, assumptions);
  solver.budgetOff();
  if (result == l_Undef && watchdog && cpu_seconds() >= deadline) was_stopped = true;
  return result;
}

void new_variables(Minisat::Solver& solver, int n) {
  while (solver.nVars() < n + 1) solver.newVar();
}

namespace {

// One temporary vector for all clauses of a call: no allocation per clause.
template <class Lits>
bool add_one(Minisat::Solver& solver, Minisat::vec<Minisat::Lit>& tmp, const Lits& lits) {
  tmp.clear();
  for (int32_t code : lits) tmp.push(to_lit(code));
  return solver.addClause_(tmp);
}

}  // namespace

bool add_all(Minisat::Solver& solver, const Clauses& clauses) {
  Minisat::vec<Minisat::Lit> tmp;
  bool ok = true;
  for (const LitVec& c : clauses) ok = add_one(solver, tmp, c) && ok;
  return ok;
}

bool add_all(Minisat::Solver& solver, const WeightedClauses& clauses) {
  Minisat::vec<Minisat::Lit> tmp;
  bool ok = true;
  for (const WeightedClause& c : clauses) ok = add_one(solver, tmp, c.second) && ok;
  return ok;
}

void BitWise::initialize() {
  uint64_t n = vars->size();
  while (n != 0) {
    bits.push_back(fresh_var(top));
    n >>= 1;
  }
}

void BitWise::encode() {
  const uint64_t n = vars->size();
  const size_t k = bits.size();
  for (uint64_t i = 0; i < n; ++i) {
    const int32_t x = (*vars)[i];
    for (size_t j = 0; j < k; ++j) {
      const int32_t b = bits[j];
      clauses->push_back({neg_lit(x), (i >> j) & 1 ? pos_lit(b) : neg_lit(b)});
    }
  }
  const uint64_t codes = k == 0 ? 0 : uint64_t(1) << k;
  for (uint64_t c = n; c < codes; ++c) {
    LitVec excluded;
    excluded.reserve(k);
    for (size_t j = 0; j < k; ++j) excluded.push_back((c >> j) & 1 ? neg_lit(bits[j]) : pos_lit(bits[j]));
    clauses->push_back(std::move(excluded));
  }
}

RodozoWeighted::RodozoWeighted(int n, const Clauses& hard, const WeightedClauses& soft)
    : nvars(n), hard_clauses(hard), soft_clauses(soft) {
  initialize();
}

void RodozoWeighted::initialize() {
  top = nvars;
  selectors.resize(soft_clauses.size());
  for (uint64_t i = 0; i < soft_clauses.size(); ++i) {
    const int32_t s = fresh_var(top);
    own_size.push_back(static_cast<uint32_t>(soft_clauses[i].second.size()));
    soft_clauses[i].second.push_back(neg_lit(s));
    selectors[i] = s;
    selector_index[s] = i;
  }
}

namespace {

void set_owner(std::vector<int64_t>& owner, int32_t var, uint64_t index) {
  if (static_cast<std::size_t>(var) >= owner.size()) owner.resize(var + 1, -1);
  owner[var] = static_cast<int64_t>(index);
}

// The strata of the residue phase: weights between two consecutive powers of two are
// taken together.
int64_t stratum_of(int64_t w) {
  return int64_t(1) << (63 - __builtin_clzll(static_cast<unsigned long long>(w)));
}

}  // namespace

// A clause in the oracle cannot gain a literal: a relaxed clause enters as a new copy
// under a fresh selector, and the old copy is satisfied for good by its old selector,
// which is no longer assumed. The clause itself keeps its selector.
void RodozoWeighted::update_oracle() {
  Minisat::vec<Minisat::Lit> tmp;
  auto add = [&](const LitVec& lits) {
    tmp.clear();
    for (int32_t code : lits) tmp.push(to_lit(code));
    oracle->addClause_(tmp);
  };
  const bool built = !oracle;
  if (built) {
    oracle.reset(new Minisat::MiniSatExt());
    oracle->one_level = one_level;
    ++oracle_builds;
    relaxed.clear();
  }
  std::vector<uint64_t> again;
  again.swap(relaxed);
  for (uint64_t c : again) {
    if (c >= soft_seen) continue;  // not in the oracle yet: it enters whole below
    const int32_t g = fresh_var(top);
    new_variables(*oracle, top);
    add({neg_lit(guards[c])});
    LitVec copy = soft_clauses[c].second;
    copy[own_size[c]] = neg_lit(g);
    add(copy);
    guards[c] = g;
    set_owner(guard_owner, g, c);
  }
  new_variables(*oracle, top);
  for (; soft_seen < soft_clauses.size(); ++soft_seen) {
    guards.push_back(selectors[soft_seen]);
    hardened.push_back(false);
    set_owner(guard_owner, selectors[soft_seen], soft_seen);
    add(soft_clauses[soft_seen].second);
  }
  for (; hard_seen < hard_clauses.size(); ++hard_seen) add(hard_clauses[hard_seen]);
  if (built) apply_phase_hints();
}

void RodozoWeighted::apply_phase_hints() {
  const int n = oracle->nVars();
  for (int32_t code : phase_hints)
    if (lit_var(code) < n) oracle->suggest_phase(to_lit(code), 1);
  for (uint64_t i = 0; i < soft_clauses.size(); ++i)
    if (own_size[i] == 1) oracle->suggest_phase(to_lit(soft_clauses[i].second[0]), 2);
}

void RodozoWeighted::take_core(std::vector<uint64_t>& core, uint64_t call_props, bool pairs) {
  Minisat::vec<Minisat::Lit> assumed;
  for (int i = 0; i < oracle->conflict.size(); ++i) assumed.push(~oracle->conflict[i]);
  if (shrink_cores) shrink_core(assumed, call_props, pairs);
  // Only guards are assumed, so every literal of a conflict is on one.
  for (int i = 0; i < assumed.size(); ++i) {
    const int64_t owner = guard_owner.at(Minisat::var(assumed[i]));
    assert(owner >= 0);
    core.push_back(static_cast<uint64_t>(owner));
  }
}

// A conflict under some of the core's literals is a core inside it, so every unsatisfiable
// try may replace the core by its own conflict; a try that finds a model or runs out of
// budget leaves the core as it was. A literal whose try found a model is in every core
// inside the current one, so it is never tried again: when every try has ended in a model
// or a smaller core, the core is minimal.
void RodozoWeighted::shrink_core(Minisat::vec<Minisat::Lit>& core, uint64_t call_props, bool pairs) {
  if (core.size() <= 1) return;
  ShrinkBudget budget(shrink_effort, shrink_floor, call_props, shrink_shares, shrink_window, shrink_gain);
  const uint64_t start = oracle->propagations;
  auto left = [&]() -> int64_t { return static_cast<int64_t>(budget.left(oracle->propagations - start)); };
  Minisat::vec<Minisat::Lit> trial;
  // The conflict of an unsatisfiable try, as assumed literals, in the core's order.
  std::vector<char> in_conflict(static_cast<std::size_t>(oracle->nVars()), 0);
  auto keep_conflict = [&]() {
    for (int j = 0; j < oracle->conflict.size(); ++j) in_conflict[Minisat::var(oracle->conflict[j])] = 1;
    int kept = 0;
    for (int j = 0; j < core.size(); ++j)
      if (in_conflict[Minisat::var(core[j])]) core[kept++] = core[j];
    core.shrink(core.size() - kept);
    for (int j = 0; j < oracle->conflict.size(); ++j) in_conflict[Minisat::var(oracle->conflict[j])] = 0;
  };
  for (int round = 0; round < resolve_rounds && left() > 0 && !time_limit.stopped(); ++round) {
    const int before = core.size();
    core.copyTo(trial);
    if (time_limit.solve_within(*oracle, trial, -1, left()) != l_False) break;
    keep_conflict();
    if (core.size() >= before) break;
    budget.note_try(before, core.size());
  }
  if (core.size() == 2 && !pairs) {
    // Solved again the other way round, the pair may still lose a clause.
    trial.clear();
    trial.push(core[1]);
    trial.push(core[0]);
    if (left() > 0 && time_limit.solve_within(*oracle, trial, -1, left()) == l_False) keep_conflict();
    return;
  }
  std::vector<char> needed(static_cast<std::size_t>(oracle->nVars()), 0);
  int next = core.size() - 1;  // the literals after it are tried
  while (next >= 0 && core.size() > 1 && left() > 0 && !time_limit.stopped()) {
    const Minisat::Lit l = core[next];
    trial.clear();
    for (int j = 0; j < core.size(); ++j)
      if (j != next) trial.push(core[j]);
    oracle->decision_streak = try_streak;
    const lbool r = time_limit.solve_within(*oracle, trial, try_conflicts, left());
    oracle->decision_streak = -1;
    if (r != l_False) {
      budget.note_try(core.size(), core.size());
      needed[Minisat::var(l)] = 1;
      --next;
      continue;
    }
    const int before = core.size();
    keep_conflict();
    budget.note_try(before, core.size());
    // The core lost l and perhaps more: go on from the last literal not yet tried.
    next = core.size() - 1;
    while (next >= 0 && needed[Minisat::var(core[next])]) --next;
  }
}

void RodozoWeighted::take_top_level_cores() {
  update_oracle();
  if (!oracle->simplify()) return;
  const std::size_t n = soft_clauses.size();
  for (uint64_t i = 0; i < n; ++i) {
    const LitVec& lits = soft_clauses[i].second;
    bool falsified = true;
    for (std::size_t j = 0; j < lits.size() && falsified; ++j)
      falsified = j == own_size[i] || oracle->value(to_lit(lits[j])) == l_False;
    if (falsified) relax_core({i});
  }
}

void RodozoWeighted::relax_core(const std::vector<uint64_t>& core) {
  const int64_t m = core_min(core);
  lower_bound += m;
  if (core.size() == 1 && oracle) {
    // The clause alone is a core: the hard clauses falsify every literal of it, which
    // the oracle is told outright.
    Minisat::vec<Minisat::Lit> unit;
    const uint64_t c = core[0];
    for (int32_t code : soft_clauses[c].second) {
      if (lit_var(code) == selectors[c]) continue;
      unit.clear();
      unit.push(~to_lit(code));
      oracle->addClause_(unit);
    }
  }
  std::vector<int32_t> relax;
  relax.reserve(core.size());
  for (uint64_t index : core) relax.push_back(split_clause(index, m));
  BitWise amo(hard_clauses, relax, top);
  amo.initialize();
  amo.encode();
  top = amo.top;
  if (verbose)
    progress_line("c Min unsat cost LB: %lld, ts: %g, CS: %zu\n", static_cast<long long>(lower_bound),
                  user_cpu_time(), core.size());
}

bool RodozoWeighted::weighted() const {
  for (const WeightedClause& c : soft_clauses)
    if (c.first != 1) return true;
  return false;
}

// After the residue phase the strata are the distinct weights, heaviest first: a core then
// holds clauses of weights near each other and is split little, and each satisfiable call
// gives a model for hardening. Hardening keeps their number down: only clauses no heavier
// than the gap between the best model and the lower bound stay soft.
int64_t RodozoWeighted::next_threshold() const {
  int64_t next = 0;
  for (uint64_t i = 0; i < soft_clauses.size(); ++i) {
    const int64_t w = soft_clauses[i].first;
    if (!hardened[i] && w < threshold && w > 0) next = std::max(next, w);
  }
  return next;
}

int64_t RodozoWeighted::model_cost() const {
  int64_t cost = 0;
  for (uint64_t i = 0; i < soft_clauses.size(); ++i) {
    const LitVec& lits = soft_clauses[i].second;
    bool satisfied = false;
    for (uint32_t j = 0; j < own_size[i] && !satisfied; ++j)
      satisfied = oracle->modelValue(to_lit(lits[j])) == l_True;
    if (!satisfied && __builtin_add_overflow(cost, soft_clauses[i].first, &cost))
      cost = std::numeric_limits<int64_t>::max();
  }
  return cost;
}

// Each core of least weight m turns the problem into one whose optimum is exactly m lower:
// a model of the old one relaxes one falsified clause of the core, a model of the new one
// relaxes at most one and so costs at most m more on the old. The current optimum is thus
// the problem's minus lower_bound, at most best_cost - lower_bound, and a clause heavier
// than that is satisfied by every optimal model of the current problem: making it hard
// keeps the optimum. Which clauses are assumed only decides which cores come first.
void RodozoWeighted::harden(int64_t cost) {
  if (best_cost < 0 || cost < best_cost) best_cost = cost;
  const int64_t gap = best_cost - lower_bound;
  Minisat::vec<Minisat::Lit> unit;
  for (uint64_t i = 0; i < soft_clauses.size(); ++i) {
    if (hardened[i] || soft_clauses[i].first <= gap) continue;
    hardened[i] = true;
    unit.clear();
    unit.push(Minisat::mkLit(guards[i]));
    oracle->addClause_(unit);
  }
}

// Every soft clause starts with its whole weight as residue (none for those already
// relaxed); a core over clauses of positive residue raises the bound by the least residue
// m in it and takes m from each, and a clause whose residue is used up is no longer
// assumed. The clauses are assumed heaviest residue first, so the early cores take large
// m's, and the phase ends when the clauses with residue left are satisfiable together.
// Relaxed afterwards in their order, these are cores of the relaxed problem they meet:
// splitting leaves the residue of a clause in a copy without relaxation literals, which
// is assumed there as it was here, so the relaxation is the one a core-by-core run would
// make and the optimum of the relaxed problem stays the given one minus lower_bound.
bool RodozoWeighted::take_residue_cores() {
  update_oracle();
  const std::size_t n = soft_clauses.size();
  std::vector<int64_t> residue(n, 0);
  int64_t heaviest = 0;
  for (uint64_t i = 0; i < n; ++i) {
    // A clause with a relaxation literal or hardened by now is not taken up again.
    if (hardened[i] || soft_clauses[i].second.size() != own_size[i] + 1u) continue;
    residue[i] = std::max<int64_t>(soft_clauses[i].first, 0);
    heaviest = std::max(heaviest, residue[i]);
  }
  std::vector<std::vector<uint64_t>> cores;
  std::vector<int64_t> mins;
  int64_t best = -1;
  int64_t stratum = heaviest == 0 ? 0 : stratum_of(heaviest);
  Minisat::vec<Minisat::Lit> assumptions;
  while (stratum > 0) {
    assumptions.clear();
    for (uint64_t i = 0; i < n; ++i)
      if (residue[i] >= stratum) assumptions.push(Minisat::mkLit(guards[i]));
    const uint64_t props_before = oracle->propagations;
    const lbool answer = time_limit.solve(*oracle, assumptions);
    if (answer == l_Undef) return false;
    if (answer == l_True) {
      const int64_t cost = model_cost();
      if (best < 0 || cost < best) best = cost;
      int64_t next = 0;
      for (uint64_t i = 0; i < n; ++i)
        if (residue[i] > 0 && residue[i] < stratum) next = std::max(next, stratum_of(residue[i]));
      stratum = next;
      continue;
    }
    std::vector<uint64_t> core;
    take_core(core, oracle->propagations - props_before, false);
    if (core.empty()) return false;
    int64_t m = std::numeric_limits<int64_t>::max();
    for (uint64_t c : core) m = std::min(m, residue[c]);
    assert(m > 0);
    for (uint64_t c : core) residue[c] -= m;
    cores.push_back(std::move(core));
    mins.push_back(m);
  }
  // cur[c]: the soft clause that holds the residue of clause c; a split leaves it in the
  // copy, appended in core order.
  std::vector<uint64_t> cur(n);
  for (uint64_t i = 0; i < n; ++i) cur[i] = i;
  std::vector<uint64_t> core;
  for (std::size_t j = 0; j < cores.size(); ++j) {
    core.clear();
    for (uint64_t c : cores[j]) core.push_back(cur[c]);
    uint64_t copy = soft_clauses.size();
    for (uint64_t c : cores[j])
      if (soft_clauses[cur[c]].first > mins[j]) cur[c] = copy++;
    relax_core(core);
    assert(copy == soft_clauses.size());
  }
  if (best >= 0) {
    update_oracle();
    harden(best);
  }
  return true;
}

bool RodozoWeighted::solve() {
  lower_bound = 0;
  // Splitting keeps the total soft weight, and with satisfiable hard clauses the optimum is
  // at most that total. A lower bound beyond it can only come from hard clauses that are
  // unsatisfiable while MiniSat keeps blaming assumptions; stopping there keeps the loop
  // finite.
  total_weight = 0;
  for (const WeightedClause& c : soft_clauses) {
    if (c.first > std::numeric_limits<int64_t>::max() - total_weight) {
      total_weight = std::numeric_limits<int64_t>::max();
      break;
    }
    total_weight += c.first;
  }
  take_top_level_cores();
  if (stratify && (unweighted_phases || weighted()) && !take_residue_cores()) return false;
  threshold = std::numeric_limits<int64_t>::max();
  threshold = stratify ? next_threshold() : 0;
  std::vector<uint64_t> core;
  for (;;) {
    core.clear();
    model.clear();
    if (sat_call(core, model)) {
      if (threshold > 0) {
        // Satisfiable with the lighter clauses left out: lower the threshold. The
        // problem is solved once a call that assumed every clause still soft is
        // satisfiable; a clause hardened after this call may be false in its model.
        harden(model_cost());
        const int64_t next = next_threshold();
        if (next > 0 || threshold > 1) {
          threshold = next > 0 ? next : 1;
          continue;
        }
      }
      if (verbose) progress_line("c SAT found, ts: %g\n", user_cpu_time());
      return true;
    }
    if (stopped() || core.empty()) return false;
    if (core_min(core) > total_weight - lower_bound) return false;
    relax_core(core);
  }
}

bool RodozoWeighted::sat_call(std::vector<uint64_t>& core, Model& out) {
  update_oracle();
  Minisat::vec<Minisat::Lit> assumptions;
  for (uint64_t i = 0; i < soft_clauses.size(); ++i)
    if (!hardened[i] && soft_clauses[i].first >= threshold)
      assumptions.push(Minisat::mkLit(guards[i]));
  const uint64_t props_before = oracle->propagations;
  const lbool answer = time_limit.solve(*oracle, assumptions);
  if (answer == l_True) {
    oracle->model.copyTo(out);
    return true;
  }
  if (answer == l_Undef) return false;
  take_core(core, oracle->propagations - props_before, true);
  return false;
}

int32_t RodozoWeighted::split_clause(uint64_t index, const int64_t& m) {
  const int32_t r = fresh_var(top);
  const int64_t w = soft_clauses[index].first;
  if (w != m) {
    const int32_t s = selectors[index];
    const int32_t s2 = fresh_var(top);
    selectors.push_back(s2);
    selector_index[s2] = soft_clauses.size();
    own_size.push_back(own_size[index]);
    // The copy keeps the relaxation literals of earlier cores, under its own selector.
    LitVec copy = soft_clauses[index].second;
    for (int32_t& l : copy) {
      if (lit_var(l) == s) {
        l = neg_lit(s2);
        break;
      }
    }
    soft_clauses.emplace_back(w - m, std::move(copy));
  }
  soft_clauses[index].first = m;
  soft_clauses[index].second.push_back(pos_lit(r));
  relaxed.push_back(index);
  return r;
}

int64_t RodozoWeighted::core_min(const std::vector<uint64_t>& core) const {
  int64_t m = soft_clauses[core[0]].first;
  for (uint64_t index : core) m = std::min(m, soft_clauses[index].first);
  return m;
}

void RodozoWeighted::get_model_original(Model& out) const {
  out.clear();
  out.growTo(nvars + 1, l_Undef);
  for (int v = 1; v <= nvars && v < model.size(); ++v) out[v] = model[v];
}

void dump_clause(std::ostream& out, const LitVec& clause, int64_t top_weight) {
  if (top_weight != 1) out << top_weight << " ";
  for (int32_t l : clause) out << from_lit_code(l) << " ";
  out << "0\n";
}

void dump_clause(std::ostream& out, const WeightedClause& clause, int32_t selector) {
  out << clause.first << " ";
  for (int32_t l : clause.second)
    if (lit_var(l) != selector) out << from_lit_code(l) << " ";
  out << "0\n";
}

void RodozoWeighted::dump_formula(std::ostream& out) const {
  int64_t top_weight = 1;
  for (const WeightedClause& c : soft_clauses) top_weight += c.first;
  out << (top_weight == 1 ? "p cnf " : "p wcnf ") << top << " "
      << soft_clauses.size() + hard_clauses.size();
  if (top_weight != 1) out << " " << top_weight;
  out << "\n";
  for (const LitVec& c : hard_clauses) dump_clause(out, c, top_weight);
  for (uint64_t i = 0; i < soft_clauses.size(); ++i) dump_clause(out, soft_clauses[i], selectors[i]);
}

}  // namespace Rodozo
