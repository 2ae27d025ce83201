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

RodozoLex::RodozoLex(int n, const Clauses& hard, const std::vector<WeightedClauses>& level_soft)
    : nvars(n), top(n), hard_clauses(&hard), level_soft_clauses(&level_soft) {}

void RodozoLex::store_model(const RodozoWeighted& solver) {
  Rodozo::Model values;
  solver.get_model_original(values);
  auto signed_model = std::make_unique<std::vector<LINT>>(static_cast<size_t>(nvars) + 1, 0);
  for (int32_t v = 1; v <= nvars; ++v)
    (*signed_model)[v] = v < values.size() && values[v] == l_True ? v : -LINT(v);
  // Earlier models stay allocated: a signal handler may still be reading one.
  level_models.push_back(std::move(signed_model));
  published.store(level_models.back().get(), std::memory_order_release);
}

bool RodozoLex::solve() {
  Clauses hard;
  hard.reserve(hard_clauses->size());
  for (const LitVec& c : *hard_clauses) hard.push_back(to_codes(c));

  if (level_soft_clauses->empty()) {
    RodozoWeighted solver(top, hard, WeightedClauses());
    const bool ok = solver.solve();
    if (ok) store_model(solver);
    return ok;
  }

  for (const WeightedClauses& level : *level_soft_clauses) {
    WeightedClauses soft;
    soft.reserve(level.size());
    for (const auto& c : level) soft.emplace_back(c.first, to_codes(c.second));
    RodozoWeighted solver(top, hard, soft);
    if (!solver.solve()) return false;
    store_model(solver);
    // Fix the level: each core's relaxation literals sit under an at-most-one, so a model
    // of the new hard clauses costs at most the sum of the core minima, the optimum.
    hard.clear();
    copy_soft(solver, hard);
    copy_to(solver.hard_clauses, hard);
    top = solver.top;
  }
  return true;
}
