#include "engines/bmo_ext.hh"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <string>

#include "engines/modes.hh"
#include "util/run_control.hh"

BMOSolv::BMOSolv(IDManager& ids, MSClauses& hard, std::vector<MSClauses>& soft,
                 std::vector<MSWeights>& weights, const EngineOptions& options)
    : LexDriver(ids.top_id, true),
      id_manager(ids),
      orig_top_id(ids.top_id),
      hard_clauses(&hard),
      level_soft_clauses(&soft),
      level_weights(&weights),
      options(options) {}

BMOExt::BMOExt(IDManager& ids, MSClauses& hard, std::vector<MSClauses>& soft,
               std::vector<MSWeights>& weights, const EngineOptions& options)
    : BMOSolv(ids, hard, soft, weights, options) {}

BMOExt::~BMOExt() { discard_oracle(); }

void BMOExt::discard_oracle() {
  if (oracle == nullptr) return;
  // An algorithm only appends to the list it was given (PM2 takes out only its own).
  if (!oracle_fixed)
    for (std::size_t i = oracle_given_hard; i < oracle->hard_clauses.size(); ++i) delete oracle->hard_clauses[i];
  delete oracle;
  oracle = nullptr;
}

namespace {

[[noreturn]] void refuse(const std::string& what) {
  std::cerr << what << " Exiting." << std::endl;
  end_run(1);
}

}  // namespace

void BMOExt::init_oracle(MSClauses& soft, MSWeights& weights) {
  discard_oracle();
  oracle_given_hard = hard_clauses->size();
  oracle_fixed = false;
  double limit = -1.0;
  if (options.timeout_exact != 0)
    limit = options.timeout_exact - (cpu_seconds() - start_time);
  // -1.0 means "no limit" to the algorithms: a budget overrun by exactly one second must
  // not read as one.
  if (options.timeout_exact != 0 && limit == -1.0) limit = std::nextafter(-1.0, -2.0);
  const ModeRow& row = mode_row(options.mode);
  if (row.make_algorithm == nullptr)
    refuse(std::string("Mode '") + row.name + "' has no core-guided algorithm.");
  oracle = row.make_algorithm({*hard_clauses, soft, weights, id_manager, limit, options.calc_lb,
                               options.deterministic, options.rel_polar, options.verbosity != 0});
  // The search starts from the state the later levels prefer (for most criteria the
  // installation as it is), the more important ones winning.
  std::vector<Minisat::Lit> hints;
  for (std::size_t k = level_soft_clauses->size(); k-- > 0;) {
    const MSClauses& level = (*level_soft_clauses)[k];
    if (&level == &soft) break;
    for (const MSClause* c : level)
      if (c->size() == 1) hints.push_back((*c)[0]);
  }
  if (!hints.empty()) oracle->set_phase_hints(hints);
}

bool BMOExt::solve() {
  start_time = cpu_seconds();
  solve_exact();
  if (status.load() == MS_FALSE) return false;
  if (!options.use_pellix_lib) solve_approx_ext();
  if (status.load() != MS_TRUE) return false;
  if (oracle == nullptr) {
    // Every level was left to an approximation that did not run: the model comes from
    // the hard clauses alone.
    status.store(solve_without_levels());
    return status.load() == MS_TRUE;
  }
  extract_model();
  return true;
}

void BMOExt::solve_exact() {
  const uint64_t n = level_soft_clauses->size();
  // A negative count is taken as unsigned: larger than any number of levels.
  uint64_t a = static_cast<uint64_t>(static_cast<uint32_t>(options.approx_levels));
  if (n == 0) {
    status.store(solve_without_levels());
    current_level = 0;
    return;
  }
  if (a >= n) {
    status.store(MS_TRUE);
    current_level = 0;
    return;
  }
  // A mode that takes no weighted level refuses one before the first level prints its
  // optimum: asked of every level it would solve.
  if (auto refuse_weighted = mode_row(options.mode).refuse_weighted)
    for (uint64_t k = 0; k < n - a; ++k) refuse_weighted((*level_weights)[k]);
  status.store(solve_levels(0, n - a));
}

LevelAlgorithm& BMOExt::start_level(uint64_t level) {
  init_oracle((*level_soft_clauses)[level], (*level_weights)[level]);
  return *oracle;
}

LevelAlgorithm& BMOExt::start_without_levels() {
  init_oracle(no_soft, no_weights);
  // Progress lines only for a problem without criteria: a call standing in for levels
  // left to a phase that did not run is quiet.
  if (!level_soft_clauses->empty()) oracle->verbose = false;
  return *oracle;
}

void BMOExt::fix_level(uint64_t, LevelAlgorithm&) {
  // The algorithm object holds the same clause objects; the list is rebuilt here.
  hard_clauses->clear();
  copy_soft();
  copy_hard();
  if (oracle->id_manager.top_id > id_manager.top_id) id_manager.top_id = oracle->id_manager.top_id;
}

void BMOExt::copy_soft() {
  WMSAlgo& algo = *oracle;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < algo.soft_clauses.size(); ++i) {
    if (!algo.active_soft[i]) continue;
    const MSClause& own = *algo.soft_clauses[i];
    const std::vector<Minisat::Lit>& relax = algo.relax_lits[i];
    // The relaxation literals stay: they tie the clause to the constraints that hold
    // this level at its optimum.
    MSClause* hard = new MSClause();
    hard->capacity(own.size() + static_cast<int>(relax.size()));
    for (int j = 0; j < own.size(); ++j) hard->push_(own[j]);
    for (Minisat::Lit r : relax) hard->push_(r);
    hard_clauses->push_back(hard);
    algo.soft_clauses[kept] = algo.soft_clauses[i];
    algo.blocking_vars[kept] = algo.blocking_vars[i];
    algo.relax_lits[kept].swap(algo.relax_lits[i]);
    ++kept;
  }
  algo.soft_clauses.resize(kept);
  algo.blocking_vars.resize(kept);
  algo.relax_lits.resize(kept);
}

void BMOExt::copy_hard() {
  hard_clauses->insert(hard_clauses->end(), oracle->hard_clauses.begin(),
                       oracle->hard_clauses.end());
  oracle_fixed = true;
}

void BMOExt::extract_model() { publish(*oracle); }

bool BMOSolv::clause_satisfied(const MSClause& clause, const std::vector<bool>& bits) {
  for (int i = 0; i < clause.size(); ++i) {
    uint64_t v = static_cast<uint64_t>(Minisat::var(clause[i]));
    bool value = v < bits.size() && bits[v];
    if (value != Minisat::sign(clause[i])) return true;
  }
  return false;
}

LINT BMOSolv::cost_under(unsigned long level, const std::vector<bool>& bits) const {
  const MSClauses& soft = (*level_soft_clauses)[level];
  const MSWeights& weights = (*level_weights)[level];
  LINT cost = 0;
  for (std::size_t i = 0; i < soft.size(); ++i)
    if (!clause_satisfied(*soft[i], bits) && __builtin_add_overflow(cost, weights[i], &cost))
      cost = std::numeric_limits<LINT>::max();
  return cost;
}

void BMOSolv::show_approx_solution(unsigned long level, const std::vector<bool>& bits) const {
  write_status(Status::approx_calculated, cost_under(level, bits));
}

uint64_t BMOExt::construct_clause_set(BasicClauseSet& set, unsigned long level) {
  MSClauses& soft = (*level_soft_clauses)[level];
  MSWeights& weights = (*level_weights)[level];
  LINT top = 1;
  for (LINT w : weights)
    if (__builtin_add_overflow(top, w, &top)) top = std::numeric_limits<LINT>::max();
  set.set_top_weight(top);
  set.top_weight_set = 1;
  auto to_lits = [](const MSClause& c) {
    LitVector lits;
    for (int i = 0; i < c.size(); ++i) lits.push_back(from_ms_lit(c[i]));
    return lits;
  };
  for (MSClause* c : *hard_clauses) {
    LitVector lits = to_lits(*c);
    set.set_cl_hard(set.create_clause(lits));
  }
  set.set_def_clause_type(CL_DEF_WEIGHT);
  set.set_def_weight(0);
  for (std::size_t i = 0; i < soft.size(); ++i) {
    LitVector lits = to_lits(*soft[i]);
    BasicClause* c = set.create_clause(lits);
    LINT w;
    if (__builtin_add_overflow(c->get_weight(), weights[i], &w) || w > top) w = top;
    set.set_cl_weight(c, w);
  }
  return soft.size();
}

// The approximation phase and its file writers are in bmo_approx.cc.
