#include "rodozo/rodozo_lex.hh"

using Minisat::lbool;
using Rodozo::Clauses;
using Rodozo::LitVec;
using Rodozo::RodozoWeighted;
using Rodozo::WeightedClauses;

namespace {

int32_t to_code(int32_t lit) { return lit > 0 ? 2 * lit : 1 - 2 * lit; }

LitVec to_codes(const LitVec& lits) {
  LitVec codes;
  codes.reserve(lits.size());
  for (int32_t l : lits) codes.push_back(to_code(l));
  return codes;
}

}  // namespace

void copy_soft(const RodozoWeighted& solver, Clauses& hard) {
  for (size_t i = 0; i < solver.soft_clauses.size(); ++i) {
    const int32_t selector = solver.selectors[i];
    LitVec clause;
    clause.reserve(solver.soft_clauses[i].second.size());
    for (int32_t l : solver.soft_clauses[i].second)
      if (Rodozo::lit_var(l) != selector) clause.push_back(l);
    hard.push_back(std::move(clause));
  }
}

void copy_to(const Clauses& source, Clauses& destination) {
  destination.insert(destination.end(), source.begin(), source.end());
}

void RodozoLevel::level_model(uint64_t nvars, std::vector<bool>& bits) const {
  Rodozo::Model values;
  solver.get_model_original(values);
  bits.assign(nvars + 1, false);
  for (uint64_t v = 1; v <= nvars && v < static_cast<uint64_t>(values.size()); ++v)
    bits[v] = values[static_cast<int>(v)] == l_True;
}

RodozoLex::RodozoLex(int n, const Clauses& hard, const std::vector<WeightedClauses>& level_soft)
    : LexDriver(static_cast<uint64_t>(n), false),
      nvars(n),
      top(n),
      hard_clauses(&hard),
      level_soft_clauses(&level_soft) {}

void RodozoLex::publish_model() {
  auto signed_model = std::make_unique<std::vector<LINT>>(static_cast<size_t>(nvars) + 1, 0);
  for (int32_t v = 1; v <= nvars; ++v)
    (*signed_model)[v] = static_cast<size_t>(v) < model_bits.size() && model_bits[v] ? v : -LINT(v);
  // Earlier models stay allocated: a signal handler may still be reading one.
  level_models.push_back(std::move(signed_model));
  published.store(level_models.back().get(), std::memory_order_release);
}

LevelAlgorithm& RodozoLex::start_level(uint64_t k) {
  const WeightedClauses& given = (*level_soft_clauses)[k];
  WeightedClauses soft;
  soft.reserve(given.size());
  for (const auto& c : given) soft.emplace_back(c.first, to_codes(c.second));
  level.reset();  // the previous level's solver is done with: free it first
  level.reset(new RodozoLevel(top, hard, soft));
  return *level;
}

// Fix the level: each core's relaxation literals sit under an at-most-one, so a model of
// the new hard clauses costs at most the sum of the core minima, the optimum.
void RodozoLex::fix_level(uint64_t, LevelAlgorithm&) {
  const RodozoWeighted& solver = level->solver;
  hard.clear();
  copy_soft(solver, hard);
  copy_to(solver.hard_clauses, hard);
  top = solver.top;
}

bool RodozoLex::solve() {
  hard.clear();
  hard.reserve(hard_clauses->size());
  for (const LitVec& c : *hard_clauses) hard.push_back(to_codes(c));

  if (level_soft_clauses->empty()) {
    RodozoLevel only(top, hard, WeightedClauses());
    const bool ok = only.solve() == MS_TRUE;
    if (ok) {
      only.level_model(model_vars, model_bits);
      publish_model();
    }
    return ok;
  }
  return solve_levels(0, level_soft_clauses->size()) == MS_TRUE;
}
