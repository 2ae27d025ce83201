#include "engines/wms_pm2.hh"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <unordered_set>

#include "clauses/clause_set.hh"
#include "encodings/card_networks.hh"
#include "engines/wms_exhaust.hh"
#include "util/run_control.hh"

bool PM2Cover::intersects(const PM2Cover& other) const {
  auto a = vars.begin(), b = other.vars.begin();
  while (a != vars.end() && b != other.vars.end()) {
    if (*a == *b) return true;
    if (*a < *b) ++a;
    else ++b;
  }
  return false;
}

void PM2Cover::merge_with(const PM2Cover& other) {
  core_count += other.core_count;
  std::vector<LINT> merged;
  merged.reserve(vars.size() + other.vars.size());
  std::set_union(vars.begin(), vars.end(), other.vars.begin(), other.vars.end(),
                 std::back_inserter(merged));
  vars.swap(merged);
}

WPM2::WPM2(MSClauses& hard, MSClauses& soft, MSWeights& weights, IDManager& ids, double time_limit,
           bool /*calc_lb*/, bool deterministic, bool rel_polar, bool verbose, bool with_atleast)
    : WMSAlgo(hard, soft, weights, ids, time_limit, false, deterministic, rel_polar, verbose),
      with_atleast(with_atleast) {
  incremental = true;
  // Thousands of guards are assumed in every call: keeping them on one decision level
  // spares the search from deciding them again after its backjumps.
  set_one_level_assumptions(true);
  // Every core that shares a clause with a cover merges into it, and the merged cover's
  // count grows with all of its clauses: a core that keeps shrinking is shrunk on.
  minimise_shares = 16;
  // A clause is relaxed once, and its copy holds in every later call; a core meets a
  // cover through the cover's selector (see relax_unsat_core).
  fix_relaxed_guards = true;
  refuse_weighted(weights);
}

void WPM2::refuse_weighted(const MSWeights& weights) {
  if (!weighted_level(weights)) return;
  std::cerr << "Error! Currently the WPM2 algorithm is not supported." << std::endl;
  end_run(1);
}

WPM2::WPM2(MSClauses& hard, MSClauses& soft, MSWeights& weights, IDManager& ids, double time_limit,
           bool calc_lb, bool deterministic, bool rel_polar, bool verbose)
    : WPM2(hard, soft, weights, ids, time_limit, calc_lb, deterministic, rel_polar, verbose, false) {}

WPM2::~WPM2() {
  // A core relaxed but not yet bounded is still ours alone.
  if (core_relax && (cores.empty() || cores.back() != core_relax)) delete core_relax;
  for (std::vector<LINT>* c : cores) delete c;
  for (PM2Cover* c : covers) delete c;
}

// Disjoint cores stay cores of the formula each meets: the ones before it share no clause
// with it, so relaxing them leaves its clauses assumed as they were. Each becomes a cover
// of one core; the usual loop goes on from there.
uint8_t WPM2::solve() {
  if (!disjoint_first || !incremental) return WMSAlgo::solve();
  take_top_level_unit_cores();
  CoreExhaustion first;
  const uint8_t r = first.run(*this, [this] {
    if (verbose) print_progress();
  });
  if (r != MS_TRUE) return r;
  // No conflict of the phase's oracle belongs to these cores.
  sat_oracle->conflict.clear();
  for (const std::vector<uint64_t>& core : first.cores) {
    unsat_core = core;
    process_unsat_core(true);
    refresh_oracle();
  }
  unsat_core.clear();
  return WMSAlgo::solve();
}

void WPM2::relax_unsat_core() {
  if (core_relax && (cores.empty() || cores.back() != core_relax)) delete core_relax;
  core_relax = new std::vector<LINT>();
  for (uint64_t c : unsat_core) {
    if (relax_lits[c].empty()) {
      uint64_t r = ++id_manager.top_id;
      check_ms_var(r);
      relax_clause(c, r);
      relax_vars.push_back(static_cast<LINT>(r));
      core_relax->push_back(static_cast<LINT>(r));
    } else {
      core_relax->push_back(static_cast<LINT>(Minisat::var(relax_lits[c].back())));
    }
  }
  // With the guards of relaxed clauses fixed, a relaxed clause the core needs is false only
  // through its cover's bound, so the cover's selector is in the conflict instead: the core
  // takes the whole cover. That is the cover the clause would have merged anyway, and
  // every model within the bounds of the covers met falsifies a clause of the rest, so
  // the merged cover's count (the sum of theirs, plus one) is still a lower bound.
  if (fix_relaxed_guards && !covers.empty()) {
    std::unordered_set<LINT> in_conflict;
    const Minisat::vec<Minisat::Lit>& conflict = sat_oracle->conflict;
    for (int i = 0; i < conflict.size(); ++i) in_conflict.insert(Minisat::var(conflict[i]));
    for (const PM2Cover* cover : covers)
      if (cover->selector != 0 && in_conflict.count(cover->selector) != 0)
        core_relax->insert(core_relax->end(), cover->vars.begin(), cover->vars.end());
  }
  std::sort(core_relax->begin(), core_relax->end());
  core_relax->erase(std::unique(core_relax->begin(), core_relax->end()), core_relax->end());
}

void WPM2::bound_unsat_cores(bool /*last_only*/) {
  if (with_atleast) add_atleast_constraint();
  cores.push_back(core_relax);
  add_atmost_constraint(update_covers());
}

void WPM2::remove_constraint(MSClauses& clauses) {
  remove_constraints({&clauses});
}

// One pass over hard_clauses for all the lists: with thousands of covers merged into a
// large one, a search and an erase per clause made the level quadratic in its clauses.
// Each clause object stands once in hard_clauses; the others keep their order.
void WPM2::remove_constraints(const std::vector<MSClauses*>& lists) {
  std::unordered_set<const MSClause*> gone;
  for (const MSClauses* list : lists) gone.insert(list->begin(), list->end());
  if (gone.empty()) return;
  hard_clauses.erase(std::remove_if(hard_clauses.begin(), hard_clauses.end(),
                                    [&](const MSClause* c) { return gone.count(c) != 0; }),
                     hard_clauses.end());
  for (MSClauses* list : lists) {
    for (MSClause* c : *list) delete c;
    list->clear();
  }
}

void WPM2::merge_covers(const std::vector<size_t>& indices, PM2Cover* target) {
  std::vector<MSClauses*> lists;
  for (size_t i : indices) lists.push_back(&covers[i]->constraint_clauses);
  remove_constraints(lists);
  // From the highest index down, so the indices still to visit stay valid.
  for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
    PM2Cover* c = covers[*it];
    target->merge_with(*c);
    if (c->selector != 0) {
      oracle_vars();
      sat_oracle->addClause(~ms_pos(static_cast<uint64_t>(c->selector)));
    }
    covers.erase(covers.begin() + static_cast<std::ptrdiff_t>(*it));
    delete c;
  }
}

PM2Cover* WPM2::update_covers() {
  PM2Cover* cover = new PM2Cover(core_relax);
  std::vector<size_t> meeting;
  for (size_t i = 0; i < covers.size(); ++i)
    if (covers[i]->intersects(*cover)) meeting.push_back(i);
  if (!meeting.empty()) merge_covers(meeting, cover);
  covers.push_back(cover);
  return cover;
}

void WPM2::assume_covers() {
  extra_assumptions.clear();
  for (const PM2Cover* c : covers)
    if (c->selector != 0) extra_assumptions.push_back(ms_pos(static_cast<uint64_t>(c->selector)));
}

void WPM2::add_atleast_constraint() {
  const std::vector<LINT>& core = *core_relax;
  LINT j = 1;
  for (const std::vector<LINT>* earlier : cores)
    if (std::includes(core.begin(), core.end(), earlier->begin(), earlier->end())) ++j;
  BasicClauseSet set;
  if (j == 1) {
    LitVector lits(core.begin(), core.end());
    set.create_clause(lits);
  } else {
    // At least j of the core's variables true: at most n - j of their negations.
    LitVector negated;
    for (LINT v : core) negated.push_back(-v);
    CardinalityNetworks::encode_atmostN(id_manager, set, negated,
                                        static_cast<LINT>(core.size()) - j);
  }
  for (BasicClause* c : set.sorted_by_id()) add_hard_clause(*c);
}

void WPM2::add_atmost_constraint(PM2Cover* cover) {
  BasicClauseSet set;
  LitVector vars(cover->vars.begin(), cover->vars.end());
  CardinalityNetworks::encode_atmostN(id_manager, set, vars, cover->core_count);
  // The level's hard clauses get the constraint as it is, the oracle under the selector.
  const uint64_t selector = ++id_manager.top_id;
  check_ms_var(selector);
  cover->selector = static_cast<LINT>(selector);
  oracle_vars();
  MSClause guarded;
  for (BasicClause* c : set.sorted_by_id()) {
    MSClause* clause = new MSClause();
    for (LINT l : c->lits) clause->push(to_ms_lit(l));
    hard_clauses.push_back(clause);
    cover->constraint_clauses.push_back(clause);
    clause->copyTo(guarded);
    guarded.push(~ms_pos(selector));
    sat_oracle->addClause(guarded);
  }
  assume_covers();
}

void WPM2::split_unsat_core(LINT min_weight) {
  // Only the weighted loop calls this, and a weighted level never gets this far; kept in
  // the shape of MSU1's split, except that a copy carries no relaxation variable.
  for (uint64_t c : unsat_core) {
    if (soft_weights[c] <= min_weight) continue;
    uint64_t e = ++id_manager.top_id;
    check_ms_var(e);
    LINT rest = soft_weights[c] - min_weight;
    soft_weights[c] = min_weight;
    add_soft_clause(soft_clauses[c], rest, e);
  }
}
