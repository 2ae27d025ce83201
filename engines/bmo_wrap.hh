// The back end of every mode but "rodozo": collects the hard clauses (shared through the
// clause store, each once) and the soft clauses of each level (as sent), and on solve
// hands them as MiniSat clauses to the level driver of the mode.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "clauses/clause_set.hh"
#include "engines/bmo_ext.hh"
#include "engines/engine_options.hh"
#include "wrapper/id_manager.hh"
#include "wrapper/solver_wrapper.hh"

class BMOWrapper : public SolverWrapperBase<void*> {
public:
  BMOWrapper(IDManager& id_manager, const EngineOptions& options);
  ~BMOWrapper() override;

  void set_level_count(XLINT n) override;
  void init() override {}
  void set_top(LINT) override {}
  LINT get_top() override { return -1; }
  void* record_clause(LitVector&) override { return nullptr; }
  void increase_weight(void*, LINT) override {}
  bool solve() override;
  // The driver's published model as signed literals; empty while there is none. Also
  // called by the signal path while solve runs.
  std::vector<LINT>& get_model() override;
  bool has_solution() override;
  bool solve_stopped() override;
  int get_verbosity() override { return options.verbosity; }
  int register_weight(LINT) override { return 0; }
  LINT get_min_unsat_cost() override { return 0; }
  void dump(std::ostream&) override {}

  void prepare_hard_clauses();
  void prepare_hard_clause(BasicClause& clause);

  // Read-only views for inspection.
  const MSClauses& get_hard_clauses() const { return hard_clauses; }
  const std::vector<MSClauses>& get_level_soft_clauses() const { return level_soft_clauses; }
  const std::vector<MSWeights>& get_level_weights() const { return level_weights; }
  BMOSolv* get_driver() const { return bmo_solver.load(); }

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
  void add_soft(MSClause* clause, XLINT level, LINT weight);

  IDManager* id_manager;
  EngineOptions options;
  uint64_t level_count = 0;
  std::vector<LINT> model;
  BasicClauseSet hard_set;
  MSClauses hard_clauses;
  std::vector<MSClauses> level_soft_clauses;
  std::vector<MSWeights> level_weights;
  // The driver of solve, owned; bmo_solver is the view the signal path loads. The signal
  // path reads the driver only under standard_output_lock(), which main holds while it
  // deletes the wrapper, so the driver outlives every reader.
  std::unique_ptr<BMOSolv> driver_owner;
  std::atomic<BMOSolv*> bmo_solver{nullptr};
};
