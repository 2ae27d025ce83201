// The back end of mode "rodozo": collects the hard clauses and the soft clauses of each
// level as 32-bit literal codes and solves them inside the process with RodozoLex, under the
// time limit, approximation settings and verbosity of the options (the verbosity turns
// on its progress lines only; the encoder prints the solution after solve at any).
#pragma once

#include <atomic>
#include <ostream>
#include <vector>

#include "engines/engine_options.hh"
#include "rodozo/rodozo_lex.hh"
#include "wrapper/id_manager.hh"
#include "wrapper/solver_wrapper.hh"

class RodozoWrapper : public SolverWrapperBase<void*> {
public:
  explicit RodozoWrapper(IDManager& id_manager, const EngineOptions& options = EngineOptions())
      : id_manager(&id_manager), options(options) {}
  ~RodozoWrapper() override;

  void set_level_count(XLINT n) override;
  void init() override {}
  void set_top(LINT) override {}
  LINT get_top() override { return -1; }
  void* record_clause(LitVector&) override { return nullptr; }
  void increase_weight(void*, LINT) override {}
  bool solve() override;
  // The model of the last solved level; it may be asked for by a signal handler while
  // solve() runs, and is then the last complete model published.
  std::vector<LINT>& get_model() override;
  bool has_solution() override;
  // The time limit ended the run without its final model.
  bool solve_stopped() override;
  // What a run that ends in the middle of solve() prints before the held model: the
  // levels that model leaves unproven (RodozoLex::write_unproven_levels); nothing before
  // solve() has begun.
  void write_unproven_levels(std::ostream& out) const;
  int register_weight(LINT) override { return 0; }
  LINT get_min_unsat_cost() override { return 0; }
  void dump(std::ostream&) override {}

protected:
  void _output_clause(LitVector& literals) override;
  void* _record_clause(LitVector&) override { return nullptr; }
  void _output_binary_clause(LINT l1, LINT l2) override;
  void _output_unary_clause(LINT l) override;
  void _output_weighted_clause(LitVector& literals, XLINT level, LINT weight) override;
  void _output_unary_weighted_clause(LINT l, XLINT level, LINT weight) override;
  void _output_binary_weighted_clause(LINT l1, LINT l2, XLINT level, LINT weight) override;
  void _increase_weight(void*, LINT) override {}

private:
  // The level's soft clauses; a level at or beyond the count ends the run.
  Rodozo::WeightedClauses& level_entry(XLINT level);

  IDManager* id_manager;
  EngineOptions options;
  XLINT level_count = 0;
  std::vector<LINT> model;  // the empty model, returned while no level is solved
  Rodozo::Clauses hard_clauses;
  std::vector<Rodozo::WeightedClauses> level_soft_clauses;
  std::atomic<RodozoLex*> lex_solver{nullptr};
};
