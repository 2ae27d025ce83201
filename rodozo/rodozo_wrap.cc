/*
 * Clauses arrive as signed literals, are turned into 32-bit codes and are stored until solve()
 * hands them all to a RodozoLex. set_level_count has to come before the first soft clause, because
 * a level at or beyond the count ends the run. The atomic pointer lex_solver is null until solve()
 * publishes the object, and the readers of the result answer as for an unsolved problem while it
 * is null.
 */
#include "rodozo/rodozo_wrap.hh"

#include <iostream>

#include "util/run_control.hh"

namespace {

// Literals are kept as the solver's 32-bit codes; an id that does not fit ends the run
// instead of wrapping.
int32_t code(LINT lit) { return to_code32(lit, Rodozo::check_var); }

Rodozo::LitVec codes(const LitVector& literals) {
  Rodozo::LitVec out;
  out.reserve(literals.size());
  for (LINT l : literals) out.push_back(code(l));
  return out;
}

}  // namespace

Rodozo::WeightedClauses& RodozoWrapper::level_entry(XLINT level) {
  // Levels count from 0, so with two levels set, level 2 is already refused.
  if (level >= level_soft_clauses.size()) {
    std::cerr << "Soft clause of level " << level << " beyond the " << level_soft_clauses.size()
              << " levels set. Exiting." << std::endl;
    end_run(1);
  }
  return level_soft_clauses[level];
}

// Deleting null does nothing, so a wrapper that was never solved needs no test here.
RodozoWrapper::~RodozoWrapper() { delete lex_solver.load(); }

void RodozoWrapper::set_level_count(XLINT n) {
  level_count = n;
  level_soft_clauses.resize(n);
}

void RodozoWrapper::_output_clause(LitVector& literals) { hard_clauses.push_back(codes(literals)); }

void RodozoWrapper::_output_binary_clause(LINT l1, LINT l2) {
  hard_clauses.push_back({code(l1), code(l2)});
}

void RodozoWrapper::_output_unary_clause(LINT l) { hard_clauses.push_back({code(l)}); }

void RodozoWrapper::_output_weighted_clause(LitVector& literals, XLINT level, LINT weight) {
  level_entry(level).emplace_back(weight, codes(literals));
}

void RodozoWrapper::_output_unary_weighted_clause(LINT l, XLINT level, LINT weight) {
  level_entry(level).emplace_back(weight, Rodozo::LitVec{code(l)});
}

void RodozoWrapper::_output_binary_weighted_clause(LINT l1, LINT l2, XLINT level, LINT weight) {
  level_entry(level).emplace_back(weight, Rodozo::LitVec{code(l1), code(l2)});
}

bool RodozoWrapper::solve() {
  // top_id is an unsigned 64-bit number and is cut to INT64_MAX first, since a plain cast of 2^63
  // would turn negative. The narrowing to int below relies on this check having ended the run for
  // larger ids.
  Rodozo::check_var(static_cast<int64_t>(id_manager->top_id > uint64_t(INT64_MAX) ? INT64_MAX
                                                                                  : id_manager->top_id));
  // Published before its solve runs, so a signal meanwhile finds the levels solved so far.
  lex_solver.store(
      new RodozoLex(static_cast<int>(id_manager->top_id), hard_clauses, level_soft_clauses, options),
      std::memory_order_release);
  return lex_solver.load()->solve();
}

std::vector<LINT>& RodozoWrapper::get_model() {
  RodozoLex* lex = lex_solver.load(std::memory_order_acquire);
  std::vector<LINT>* solved = lex ? lex->model() : nullptr;
  if (solved) return *solved;
  model.clear();
  return model;
}

bool RodozoWrapper::has_solution() {
  RodozoLex* lex = lex_solver.load(std::memory_order_acquire);
  return lex && lex->has_model();
}

bool RodozoWrapper::solve_stopped() {
  RodozoLex* lex = lex_solver.load(std::memory_order_acquire);
  // A run that never reached solve() has no solver object and does not count as stopped.
  return lex && lex->status.load() == MS_UNDEF;
}

void RodozoWrapper::write_unproven_levels(std::ostream& out) const {
  if (const RodozoLex* lex = lex_solver.load(std::memory_order_acquire)) lex->write_unproven_levels(out);
}
