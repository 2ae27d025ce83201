#include "rodozo/rodozo_wrap.hh"

#include <iostream>

#include "util/run_control.hh"

namespace {

// Literals are kept in 32 bits; an id that does not fit ends the run instead of wrapping.
int32_t narrow(LINT lit) {
  Rodozo::check_var(lit);
  return static_cast<int32_t>(lit);
}

Rodozo::LitVec narrow(const LitVector& literals) {
  Rodozo::LitVec out;
  out.reserve(literals.size());
  for (LINT l : literals) out.push_back(narrow(l));
  return out;
}

}  // namespace

Rodozo::WeightedClauses& RodozoWrapper::level_entry(XLINT level) {
  if (level >= level_soft_clauses.size()) {
    std::cerr << "Soft clause of level " << level << " beyond the " << level_soft_clauses.size()
              << " levels set. Exiting." << std::endl;
    end_run(1);
  }
  return level_soft_clauses[level];
}

RodozoWrapper::~RodozoWrapper() { delete lex_solver.load(); }

void RodozoWrapper::set_level_count(XLINT n) {
  level_count = n;
  level_soft_clauses.resize(n);
}

void RodozoWrapper::_output_clause(LitVector& literals) { hard_clauses.push_back(narrow(literals)); }

void RodozoWrapper::_output_binary_clause(LINT l1, LINT l2) {
  hard_clauses.push_back({narrow(l1), narrow(l2)});
}

void RodozoWrapper::_output_unary_clause(LINT l) { hard_clauses.push_back({narrow(l)}); }

void RodozoWrapper::_output_weighted_clause(LitVector& literals, XLINT level, LINT weight) {
  level_entry(level).emplace_back(weight, narrow(literals));
}

void RodozoWrapper::_output_unary_weighted_clause(LINT l, XLINT level, LINT weight) {
  level_entry(level).emplace_back(weight, Rodozo::LitVec{narrow(l)});
}

void RodozoWrapper::_output_binary_weighted_clause(LINT l1, LINT l2, XLINT level, LINT weight) {
  level_entry(level).emplace_back(weight, Rodozo::LitVec{narrow(l1), narrow(l2)});
}

bool RodozoWrapper::solve() {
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
  return lex && lex->status.load() == MS_UNDEF;
}
