#include "engines/wms_msu3.hh"

#include <algorithm>
#include <cassert>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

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
  // Every call assumes the guards of the level's clauses not relaxed yet: on one decision
  // level they are not decided again after each backjump.
  set_one_level_assumptions(true);
  // The cores come from clauses not relaxed yet and stay small, while the calls that find
  // them grow dearer as the level's cost rises: shrinking one within a tenth of its call's
  // propagations leaves it nearly as small and spares the rest.
  minimise_effort = 0.1;
  // A clause is relaxed once, and its copy holds in every later call.
  fix_relaxed_guards = true;
  bound.reset(new IncrementalBound(weighted, id_manager, bound_sink(bound_clauses, bound),
                                   [this](uint64_t g) { drop_bound_clauses(bound_clauses, g); }));
}

WMSU3::~WMSU3() {
  for (const auto& entry : bound_clauses) delete entry.second;
  for (const auto& entry : xbound_clauses) delete entry.second;
}

IncrementalBound::Sink WMSU3::bound_sink(BoundClauses& list,
                                         std::unique_ptr<IncrementalBound>& owner) {
  return [this, &list, &owner](const std::vector<LINT>& lits) {
    MSClause* c = new MSClause();
    for (LINT l : lits) c->push(to_ms_lit(l));
    oracle_vars();
    sat_oracle->addClause(*c);
    list.emplace_back(owner->generation(), c);
  };
}

// The oracle keeps the retired clauses, switched off by their unit; the later levels
// need not see them at all.
void WMSU3::drop_bound_clauses(BoundClauses& list, uint64_t generation) {
  std::size_t kept = 0;
  for (const auto& entry : list) {
    if (entry.first == generation) delete entry.second;
    else list[kept++] = entry;
  }
  list.resize(kept);
}

// Only the code kept for the later levels goes on with them: the other one's literal is
// never fixed, so its clauses constrain nothing there.
void WMSU3::publish_bound() {
  BoundClauses& kept = use_excess ? xbound_clauses : bound_clauses;
  BoundClauses& other = use_excess ? bound_clauses : xbound_clauses;
  for (const auto& entry : kept) hard_clauses.push_back(entry.second);
  for (const auto& entry : other) delete entry.second;
  kept.clear();
  other.clear();
}

uint8_t WMSU3::solve() {
  uint8_t r = solve_level();
  publish_bound();
  return r;
}

uint8_t WMSU3::solve_level() {
  if (phased()) {
    take_top_level_unit_cores();
    uint8_t r = exhaust_cores();
    if (r != MS_TRUE || (cost == best_cost && !translated_bound())) return r;
    // The first phase took the disjoint cores already.
    if (start_bound() == MS_UNDEF) return sat_state.load();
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

// Both codes bound the same relaxation variables, those of the first phase's core clauses
// relaxed here at once: the plain one their weight, the excess one (built beside it) the
// excess over the first phase's cores. The search starts on the excess code: its first
// calls ask for excess 0 up, which it answers from the cores alone, without a counter,
// where the plain code's first call at the lower bound can be the hardest of the level.
uint8_t WMSU3::start_bound() {
  excess_base = cost - fixed_cost;
  first.best_model.copyTo(best_model);
  // No bound above the first phase's model is ever asked: MSU3 stops there, and the
  // search's upper end starts there.
  if (best_cost >= fixed_cost) {
    bound->set_ceiling(best_cost - fixed_cost);
    if (sums_taken == 0) sums = SubsetSums(uint64_t(1) << 27, best_cost - fixed_cost);
  }
  unsat_core.clear();
  for (uint64_t c : first.core_clauses)
    if (active_soft[c]) unsat_core.push_back(c);
  relax_new_core_clauses();
  unsat_core.clear();
  refresh_oracle();
  if (phased() && !translated_bound() && bound_choice != PLAIN_BOUND && best_cost > cost) {
    start_excess_bound();
    use_excess = bound_choice != PLAIN_BOUND;
    if (deepen && deepen_cores() == MS_UNDEF) return MS_UNDEF;
  }
  bound_unsat_cores(true);
  return MS_TRUE;
}

// The excess code. Soft clause c weighs w(c) = the m's of the first phase's cores it is in
// plus its residue, and every model falsifies at least one clause of each core. So with
// r(c) for "c falsified" and n(j) the number of clauses of core j falsified, the relaxed
// weight is sum_j m_j n(j) + sum_c residue(c) r(c) = base + excess, where base is the sum
// of the m's and excess = sum_j m_j (n(j) - 1) + sum_c residue(c) r(c) >= 0. "Relaxed
// weight at most k" is "excess at most k - base", a bound over these terms: a unit
// counter per core gives "n(j) >= t" for t >= 2, each weighing m_j, and each clause with
// residue left weighs its residue; a clause relaxed later weighs its whole weight. No
// model cheaper than the best one has an excess above the gap (best_cost - cost at the
// start), so a term whose truth implies more is fixed false, and a clause heavier than
// the gap is made hard. The cost then rises by the subset sums of the terms' weights, the
// values an excess can take.
// The bound's counters hold only the terms no heavier than a ceiling, raised (doubling at
// least) when a larger excess is asked; the heavier terms are false under the heavy
// guard, assumed with the bound. So the counters grow with the excess asked, not with the
// gap nor with the sum of the weights: MSU3 asks from excess 0 up, which needs no counter.
void WMSU3::start_excess_bound() {
  excess = true;
  xbound.reset(new IncrementalBound(true, id_manager, bound_sink(xbound_clauses, xbound),
                                    [this](uint64_t g) { drop_bound_clauses(xbound_clauses, g); }));
  // Few terms join after the first ones: those of clauses relaxed later.
  xbound->spare_share = 0;
  excess_base = cost - fixed_cost;
  const LINT gap = best_cost - cost;
  assert(gap > 0);
  xsums = SubsetSums(uint64_t(1) << 27, gap);
  std::vector<LINT> rel(soft_clauses.size(), 0);
  for (uint64_t c : first.core_clauses) {
    assert(active_soft[c] && relax_lits[c].size() == 1);
    rel[c] = Minisat::var(relax_lits[c][0]);
  }
  auto hard = [this](const std::vector<LINT>& clause) {
    MSClause* c = new MSClause();
    for (LINT l : clause) c->push(to_ms_lit(l));
    add_hard_clause(c);
  };
  for (std::size_t j = 0; j < first.cores.size(); ++j) {
    std::vector<LINT> vars;
    for (uint64_t c : first.cores[j]) vars.push_back(rel[c]);
    if (vars.size() < 2) continue;
    const LINT m = first.mins[j];
    IncrementalBound count(false, id_manager, hard);
    count.add(vars, std::vector<LINT>(vars.size(), 1));
    LINT implied = 0;
    int64_t prev = -1;
    for (std::size_t t = 2; t <= vars.size() && implied <= gap; ++t) {
      if (__builtin_add_overflow(implied, m, &implied)) implied = std::numeric_limits<LINT>::max();
      // "At least t of the core's clauses falsified" is the negation of "at most t - 1".
      add_excess_term(-count.at_most(static_cast<LINT>(t) - 1), m, implied, prev);
      prev = static_cast<int64_t>(excess_terms.size()) - 1;
    }
  }
  for (uint64_t c : first.core_clauses)
    if (first.residue[c] > 0) add_excess_term(rel[c], first.residue[c], first.residue[c]);
  tighten_gap();
  unsat_core.clear();
}

namespace {

LINT power_at_most(LINT w) {
  assert(w > 0);
  return LINT(1) << (63 - __builtin_clzll(static_cast<unsigned long long>(w)));
}

}  // namespace

// The second phase. Under the excess code a model's relaxed weight is excess_offset(), plus
// the weights of its true terms, plus those of the clauses not relaxed yet that it
// falsifies: the terms and those clauses are soft literals of their own, and the first
// phase's argument goes on over them. A core of them (found with the heavier ones assumed
// false, strata between powers of two) raises the cost by its least weight m and takes m
// from each member; a member that is a clause not relaxed yet is relaxed first and becomes
// a term of its whole weight. Over k >= 2 members a counter gives the terms "at least t of
// them true", t = 2 .. k, of weight m each. Every model makes a member true, so m times the
// number of true members is m plus m for each count from 2 up that it reaches: the
// identity holds again with the cost raised by m. So the cost stays a lower bound and
// every model an upper one, and a call that assumes every soft literal left with weight
// is satisfiable only at the cost itself, the optimum. A term implies the excess of its
// own weight and of the counts below it in its counter, which the gap tightens as before.
// A call may spend as many conflicts as the level has had so far; past them the search
// goes on from the cost reached, over the terms with the weights left to them.
uint8_t WMSU3::deepen_cores() {
  std::unordered_map<LINT, std::size_t> term_of;  // variable of a term's literal -> term
  auto index_terms = [&](std::size_t from) {
    for (std::size_t i = from; i < excess_terms.size(); ++i) term_of[std::abs(excess_terms[i].lit)] = i;
  };
  index_terms(0);
  auto live = [](const ExcessTerm& t) { return !t.fixed && t.weight > 0; };
  auto unrelaxed = [this](std::size_t i) { return active_soft[i] && !hardened[i] && !is_relaxed(i); };
  auto hard = [this](const std::vector<LINT>& clause) {
    MSClause* c = new MSClause();
    for (LINT l : clause) c->push(to_ms_lit(l));
    add_hard_clause(c);
  };
  // The heaviest stratum below `below` that some soft literal left reaches, or 0.
  auto stratum_below = [&](LINT below) {
    LINT next = 0;
    for (const ExcessTerm& t : excess_terms)
      if (live(t) && t.weight < below) next = std::max(next, power_at_most(t.weight));
    for (std::size_t i = 0; i < soft_clauses.size(); ++i)
      if (unrelaxed(i) && soft_weights[i] < below) next = std::max(next, power_at_most(soft_weights[i]));
    return next;
  };
  // The counters over this phase's cores: count t + 1 of counter c becomes a term of
  // weight m once count t (its newest term) was in a core, or when the phase ends.
  struct DeepCounter {
    std::unique_ptr<IncrementalBound> count;
    std::size_t size = 0;   // its inputs
    std::size_t next = 2;   // the count of its next term
    LINT m = 0;             // the weight of each of its terms
    int64_t newest = -1;    // its last term
  };
  std::vector<DeepCounter> counters;
  std::vector<int64_t> counter_of;  // term -> its counter, or -1
  // Counter c's next count as a term; a count that implies more than the gap is fixed false
  // by add_excess_term and ends the counter, as do its inputs.
  auto next_count = [&](std::size_t c) {
    DeepCounter& d = counters[c];
    if (d.next > d.size || (d.newest >= 0 && excess_terms[static_cast<std::size_t>(d.newest)].fixed)) return false;
    LINT implied = d.newest < 0 ? 0 : excess_terms[static_cast<std::size_t>(d.newest)].implied;
    if (__builtin_add_overflow(implied, d.m, &implied)) implied = std::numeric_limits<LINT>::max();
    add_excess_term(-d.count->at_most(static_cast<LINT>(d.next) - 1), d.m, implied, d.newest);
    d.newest = static_cast<int64_t>(excess_terms.size()) - 1;
    ++d.next;
    counter_of.resize(excess_terms.size(), -1);
    counter_of.back() = static_cast<int64_t>(c);
    return true;
  };
  LINT stratum = stratum_below(std::numeric_limits<LINT>::max());
  Minisat::vec<Minisat::Lit> assumed;
  std::vector<std::size_t> members;
  std::vector<LINT> lits;
  while (stratum > 0 && cost < best_cost) {
    if (deep_cores >= deep_core_limit) {
      deep_budget_out = true;
      break;
    }
    assumed.clear();
    // A relaxed clause holds under its guard always: its relaxation variable says whether
    // it is falsified.
    for (std::size_t i = 0; i < soft_clauses.size(); ++i)
      if (active_soft[i] && !hardened[i] && (is_relaxed(i) || soft_weights[i] >= stratum))
        assumed.push(~ms_pos(static_cast<uint64_t>(guards[i])));
    for (const ExcessTerm& t : excess_terms)
      if (live(t) && t.weight >= stratum) assumed.push(~to_ms_lit(t.lit));
    const uint64_t budget =
        std::max(budget_unit, static_cast<uint64_t>(deep_share * static_cast<double>(sat_oracle->conflicts)));
    const uint64_t end = sat_oracle->conflicts + budget;
    const uint64_t props = sat_oracle->propagations;
    sat_oracle->setConfBudget(static_cast<int64_t>(budget));
    const Minisat::lbool r = oracle_call(assumed);
    sat_oracle->budgetOff();
    const int result = Minisat::toInt(r);
    if (result == MS_UNDEF) {
      if (sat_oracle->conflicts >= end) {
        deep_budget_out = true;
        break;
      }
      write_output("c interrupted!\n");
      sat_state.store(MS_UNDEF);
      return MS_UNDEF;
    }
    if (result == MS_TRUE) {
      note_model(model_cost());
      stratum = stratum_below(stratum);
      continue;
    }
    if (minimise_cores) minimise_core(sat_oracle->propagations - props);
    unsat_core.clear();
    members.clear();
    const Minisat::vec<Minisat::Lit>& conflict = sat_oracle->conflict;
    for (int i = 0; i < conflict.size(); ++i) {
      const std::size_t v = static_cast<std::size_t>(Minisat::var(conflict[i]));
      if (v < guard_owner.size() && guard_owner[v] >= 0) {
        // A relaxed clause's guard is no soft literal: its relaxation variable is one.
        const uint64_t c = static_cast<uint64_t>(guard_owner[v]);
        if (!is_relaxed(c)) unsat_core.push_back(c);
        continue;
      }
      auto found = term_of.find(static_cast<LINT>(v));
      assert(found != term_of.end());
      if (found != term_of.end()) members.push_back(found->second);
    }
    // The model of the first phase satisfies the hard clauses.
    assert(!unsat_core.empty() || !members.empty());
    if (unsat_core.empty() && members.empty()) break;
    const std::size_t before = excess_terms.size();
    relax_new_core_clauses();
    index_terms(before);
    for (uint64_t c : unsat_core) members.push_back(term_of[Minisat::var(relax_lits[c].back())]);
    unsat_core.clear();
    LINT m = std::numeric_limits<LINT>::max();
    for (std::size_t i : members) m = std::min(m, excess_terms[i].weight);
    ++deep_cores;
    ++core_count;
    cost += m;
    excess_base = cost - fixed_cost;
    for (std::size_t i : members) excess_terms[i].weight -= m;
    // A counter's next count joins once the one before it was in a core; until then no
    // model of the calls reaches it without making that one true.
    const std::size_t first_new = excess_terms.size();
    for (std::size_t i : members) {
      const int64_t c = i < counter_of.size() ? counter_of[i] : -1;
      if (c >= 0 && counters[static_cast<std::size_t>(c)].newest == static_cast<int64_t>(i))
        next_count(static_cast<std::size_t>(c));
    }
    if (members.size() >= 2) {
      lits.clear();
      for (std::size_t i : members) lits.push_back(excess_terms[i].lit);
      counters.push_back(DeepCounter());
      DeepCounter& counter = counters.back();
      counter.count.reset(new IncrementalBound(false, id_manager, hard));
      counter.count->add(lits, std::vector<LINT>(lits.size(), 1));
      counter.size = lits.size();
      counter.m = m;
      next_count(counters.size() - 1);
    }
    index_terms(first_new);
    refresh_oracle();
    // A term implies its own weight left and those of the counts below it.
    for (ExcessTerm& t : excess_terms) {
      if (t.fixed) continue;
      LINT below = t.prev < 0 ? 0 : excess_terms[static_cast<std::size_t>(t.prev)].implied;
      if (__builtin_add_overflow(below, t.weight, &t.implied)) t.implied = std::numeric_limits<LINT>::max();
    }
    tighten_gap();
    if (verbose) {
      std::string text = std::to_string(cost);
      if (static_cast<int32_t>(text.size()) < cost_width) text.resize(cost_width, ' ');
      write_output("c current cost: " + text + "; core size: " + std::to_string(members.size()) + "\n");
    }
  }
  // The search's excess needs every count its models may reach: the counters get their
  // counts up to the first that implies more than the gap.
  const std::size_t first_new = excess_terms.size();
  for (std::size_t c = 0; c < counters.size(); ++c)
    while (next_count(c)) {
    }
  index_terms(first_new);
  tighten_gap();
  // The search counts the terms with the weights left to them.
  xsums = SubsetSums(uint64_t(1) << 27, std::max<LINT>(best_cost - cost, 1));
  for (const ExcessTerm& t : excess_terms)
    if (live(t)) xsums.add(t.weight);
  return MS_TRUE;
}

void WMSU3::add_excess_term(LINT lit, LINT weight, LINT implied, int64_t prev) {
  excess_terms.push_back({lit, weight, implied, false, false, prev});
  if (implied > best_cost - excess_offset()) {
    fix_excess_term(excess_terms.back());
    return;
  }
  xsums.add(weight);
  // Before the first bound the terms wait for the first ceiling.
  if (excess_ceiling < 0) return;
  if (weight <= excess_ceiling) {
    excess_terms.back().counted = true;
    xbound->add({lit}, {weight});
    return;
  }
  if (heavy_guard == 0) new_heavy_guard();
  guard_heavy_term(lit);
}

void WMSU3::new_heavy_guard() {
  heavy_guard = static_cast<LINT>(++id_manager.top_id);
  check_ms_var(static_cast<uint64_t>(heavy_guard));
}

void WMSU3::fix_excess_term(ExcessTerm& t) {
  t.fixed = true;
  MSClause* unit = new MSClause();
  unit->push(to_ms_lit(-t.lit));
  add_hard_clause(unit);
}

// The heavy guard's clauses are implied by every bound asked while it stands; they stay in
// the oracle only: when the level ends every term heavier than its excess is fixed false.
void WMSU3::guard_heavy_term(LINT lit) {
  oracle_vars();
  sat_oracle->addClause(~ms_pos(static_cast<uint64_t>(heavy_guard)), ~to_ms_lit(lit));
}

void WMSU3::raise_excess_ceiling(LINT d) {
  const LINT gap = best_cost - excess_offset();
  const LINT doubled = excess_ceiling > std::numeric_limits<LINT>::max() / 2
                           ? std::numeric_limits<LINT>::max()
                           : 2 * excess_ceiling;
  excess_ceiling = std::min(excess_ceiling < 0 ? d : std::max(d, doubled), gap);
  std::vector<LINT> lits, weights;
  bool heavy = false;
  for (ExcessTerm& t : excess_terms) {
    if (t.fixed || t.counted || t.weight == 0) continue;
    if (t.weight > excess_ceiling) {
      heavy = true;
      continue;
    }
    t.counted = true;
    lits.push_back(t.lit);
    weights.push_back(t.weight);
  }
  xbound->add(lits, weights);
  xbound->set_ceiling(excess_ceiling);
  heavy_guard = 0;
  if (!heavy) return;
  new_heavy_guard();
  for (const ExcessTerm& t : excess_terms)
    if (!t.fixed && !t.counted && t.weight > 0) guard_heavy_term(t.lit);
}

void WMSU3::note_model(LINT c) {
  if (best_cost >= 0 && c >= best_cost) return;
  best_cost = c;
  sat_oracle->model.copyTo(best_model);
  if (phased() && !translated_bound()) tighten_gap();
}

// A clause heavier than the gap is kept satisfied by its guard, never assumed again: every
// model that falsifies it costs more than the best one.
void WMSU3::tighten_gap() {
  const LINT gap = best_cost - excess_offset();
  for (ExcessTerm& t : excess_terms)
    if (!t.fixed && t.implied > gap) fix_excess_term(t);
  for (std::size_t i = 0; i < soft_clauses.size(); ++i) {
    if (!active_soft[i] || hardened[i] || is_relaxed(i) || soft_weights[i] <= gap) continue;
    hardened[i] = true;
    sat_oracle->addClause(~ms_pos(static_cast<uint64_t>(guards[i])));
  }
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
    rel[c] = relax_fresh(c);
    if (first.residue[c] > 0) {
      MSClause* unit = new MSClause();
      unit->push(to_ms_lit(-rel[c]));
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
  // Every optimal model's excess is the level's: the terms that imply more are fixed false
  // for good, which often leaves the later levels no bound at all.
  if (excess) note_model(cost);
  IncrementalBound& kept = use_excess ? *xbound : *bound;
  if (weighted && !translated_bound() && cost >= bound_offset()) {
    bool rebuilt = kept.set_ceiling(cost - bound_offset());
    if (kept.seal()) rebuilt = true;
    if (rebuilt) set_bound(cost);
  }
  if (bound_lit == 0) return;
  MSClause* unit = new MSClause();
  unit->push(to_ms_lit(bound_lit));
  add_hard_clause(unit);
}

bool WMSU3::is_relaxed(uint64_t soft_index) const { return !relax_lits[soft_index].empty(); }

LINT WMSU3::relax_fresh(uint64_t c) {
  const LINT r = static_cast<LINT>(++id_manager.top_id);
  check_ms_var(static_cast<uint64_t>(r));
  relax_clause(c, static_cast<uint64_t>(r));
  relax_vars.push_back(r);
  relax_weights.push_back(soft_weights[c]);
  return r;
}

bool WMSU3::relax_new_core_clauses() {
  std::vector<LINT> vars, weights;
  bool relaxed = false;
  for (uint64_t c : unsat_core) {
    if (is_relaxed(c)) continue;
    const LINT r = relax_fresh(c);
    // Under the excess code the clause weighs its whole weight, within the gap: a heavier
    // one is hard and in no core.
    if (excess) {
      assert(soft_weights[c] <= best_cost - excess_offset());
      add_excess_term(r, soft_weights[c], soft_weights[c]);
    }
    vars.push_back(r);
    weights.push_back(soft_weights[c]);
  }
  bound->add(vars, weights);
  return relaxed || !vars.empty();
}

void WMSU3::relax_unsat_core() { relax_new_core_clauses(); }

// Without a bound the relaxed clauses are free (their relaxation variables appear in
// no constraint), so a core made only of relaxed clauses means the hard clauses alone
// are unsatisfiable: stop instead of finding the same core forever.
bool WMSU3::process_unsat_core(bool bound) {
  if (!core_found()) return false;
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
  for (BasicClause* c : set.sorted_by_id()) {
    MSClause* clause = new MSClause();
    for (LINT l : c->lits) clause->push(to_ms_lit(l));
    clause->push(to_ms_lit(-selector));
    add_hard_clause(clause);
  }
  return selector;
}

void WMSU3::bound_unsat_cores(bool) { set_bound(cost); }

void WMSU3::set_bound(LINT k) {
  bound_k = k;
  if (use_excess && k - excess_offset() > excess_ceiling) raise_excess_ceiling(k - excess_offset());
  if (translated_bound()) bound_lit = translate_bound(k - fixed_cost);
  else if (use_excess) bound_lit = xbound->at_most(k - excess_offset());
  else bound_lit = bound->at_most(k - fixed_cost);
  extra_assumptions.clear();
  if (bound_lit != 0) extra_assumptions.push_back(to_ms_lit(bound_lit));
  if (use_excess && heavy_guard != 0) extra_assumptions.push_back(to_ms_lit(heavy_guard));
}

LINT WMSU3::next_cost_above(LINT probe) const {
  const LINT offset = bound_offset();
  if (!use_excess)
    while (sums_taken < relax_weights.size()) sums.add(relax_weights[sums_taken++]);
  return offset + (use_excess ? xsums : sums).next_above(probe - offset);
}

uint8_t WMSU3::ask_within(uint64_t budget) {
  budget_out = false;
  collect_assumptions();
  sat_state.store(MS_UNDEF);
  const uint64_t end = sat_oracle->conflicts + budget;
  sat_oracle->setConfBudget(static_cast<int64_t>(budget));
  const Minisat::lbool r = oracle_call(assumptions);
  sat_oracle->budgetOff();
  if (Minisat::toInt(r) == MS_UNDEF && sat_oracle->conflicts >= end) {
    budget_out = true;
    return MS_UNDEF;
  }
  if (Minisat::toInt(r) == MS_UNDEF) write_output("c interrupted!\n");
  sat_state.store(static_cast<uint8_t>(Minisat::toInt(r)));
  return sat_state.load();
}

// The code that answered last starts each call; a code that does not answer within its
// turn hands the same bound to the other one, and every second turn the budget doubles, so
// a call costs at most about four times what the code that answers needs on its own. The
// learnt clauses of either stay in the oracle for both.
uint8_t WMSU3::ask_bounded(uint64_t limit) {
  if (!excess || bound_choice != BOTH_BOUNDS) {
    if (limit == 0) return ask_sat_oracle();
    return ask_within(limit);
  }
  uint64_t spent = 0;
  for (uint64_t turn = 0;; ++turn) {
    const unsigned shift = static_cast<unsigned>(std::min<uint64_t>(turn / 2, 40));
    uint64_t budget = budget_unit << shift;
    if (limit != 0) budget = std::min(budget, limit - spent);
    const uint64_t before = sat_oracle->conflicts;
    uint8_t r = ask_within(budget);
    spent += sat_oracle->conflicts - before;
    if (!budget_out || (limit != 0 && spent >= limit)) return r;
    use_excess = !use_excess;
    ++turns_handed;
    set_bound(bound_k);
  }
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
  const uint64_t level_start = sat_oracle->conflicts;
  // The search ends on a satisfiable call at the cost, or where the cost meets the best
  // model, which is then the oracle's model: the call at that cost, satisfiable, can be
  // the hardest of all.
  const bool keeps_best = bound && phased() && best_model.size() > 0;
  LINT delta = 1;
  for (;;) {
    LINT probe = cost;
    if (bound && delta > 1) {
      if (__builtin_add_overflow(cost, delta - 1, &probe)) probe = std::numeric_limits<LINT>::max();
      if (best_cost >= 0) probe = std::min(probe, best_cost - 1);
      probe = std::max(probe, cost);
    }
    if (bound && probe != cost) set_bound(probe);
    // A jump is worth at most the conflicts the level has had so far: past them the search
    // goes on from the cost itself.
    const uint64_t limit = probe == cost ? 0 : std::max(budget_unit, sat_oracle->conflicts - level_start);
    uint8_t r = bound ? ask_bounded(limit) : ask_sat_oracle();
    if (r == MS_UNDEF && budget_out) {
      delta = 1;
      set_bound(cost);
      continue;
    }
    if (r == MS_UNDEF) break;
    if (r == MS_TRUE) {
      if (probe == cost) break;
      note_model(model_cost());
      delta = 1;
      set_bound(cost);
      continue;
    }
    calc_unsat_core_w();
    if (!core_found()) return;
    ++core_count;
    const bool relaxed = relax_new_core_clauses();
    // Without a bound a core of relaxed clauses only means the hard clauses fail.
    if (!relaxed && !bound) return;
    if (!relaxed) {
      // The best model, its falsified clauses relaxed, meets any bound from its cost up.
      assert(best_cost < 0 || probe < best_cost);
      cost = next_cost_above(probe);
      if (delta <= std::numeric_limits<LINT>::max() / 2) delta *= 2;
    } else if (probe == cost) {
      cost = next_cost_above(cost);
    }
    if (best_cost >= 0) cost = std::min(cost, best_cost);
    if (bound) set_bound(cost);
    if (verbose) print_progress();
    refresh_oracle();
    if (keeps_best && cost == best_cost) {
      best_model.copyTo(sat_oracle->model);
      sat_state.store(MS_TRUE);
      break;
    }
  }
  if (verbose) write_output("c solving loop finished; current cost: " + std::to_string(cost) + "\n");
}
