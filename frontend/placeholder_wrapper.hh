// A stand-in back end: takes every clause the encoder sends, counts them, and never holds
// a solution. The encoder's no-solution path prints "FAIL" through it.
#pragma once

#include <vector>

#include "wrapper/solver_wrapper.hh"

// Satisfies the back-end interface while discarding each clause handed to it. The level count, the
// top value and the verbosity are the only inputs it keeps, and the first two can be read back
// directly from public fields. Both solve() and has_solution() answer false, so get_model() merely
// returns a reference to a vector that nothing in the class fills.
class PlaceholderWrapper : public SolverWrapperBase<void*> {
public:
  explicit PlaceholderWrapper(int verbosity) : verbosity_(verbosity) {}

  void set_level_count(XLINT n) override { level_count = n; }
  void init() override {}
  void set_top(LINT t) override { top = t; }
  LINT get_top() override { return top; }
  void increase_weight(void* clause, LINT weight) override { _increase_weight(clause, weight); }
  bool solve() override { return false; }
  std::vector<LINT>& get_model() override { return model_; }
  bool has_solution() override { return false; }
  int get_verbosity() override { return verbosity_; }
  int register_weight(LINT) override { return 0; }
  LINT get_min_unsat_cost() override { return 0; }
  void dump(std::ostream&) override {}

  XLINT level_count = 0;
  LINT top = 0;

protected:
  void _output_clause(LitVector&) override {}
  // The null handle does no harm here: increase_weight() passes it on to _increase_weight(), which
  // ignores it.
  void* _record_clause(LitVector&) override { return nullptr; }
  void _output_binary_clause(LINT, LINT) override {}
  void _output_unary_clause(LINT) override {}
  void _output_weighted_clause(LitVector&, XLINT, LINT) override {}
  void _output_unary_weighted_clause(LINT, XLINT, LINT) override {}
  void _output_binary_weighted_clause(LINT, LINT, XLINT, LINT) override {}
  void _increase_weight(void*, LINT) override {}

private:
  int verbosity_;
  std::vector<LINT> model_;
};
