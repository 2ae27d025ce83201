// The level-by-level driver of the Rodozo solver: the shared level loop with one
// RodozoWeighted per level, in order of importance; after each level its soft clauses
// (with their relaxation literals) and the at-most-one constraints become hard, so later
// levels keep the earlier optima. It prints no status lines for the levels it solves.
// Under --timeout-exact the levels share one CPU budget; the levels it leaves go to the
// approximation phase of the core-guided back end, which reports them as it does there.
// A run that ends before every level is proven (a signal, an internal failure) reports
// the levels its model does not prove with write_unproven_levels.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "engines/engine_options.hh"
#include "engines/lex_driver.hh"
#include "rodozo/rodozo_weighted.hh"
#include "wrapper/solver_wrapper.hh"

class RodozoApprox;

// Appends every soft clause of the solver, without its selector literal, to `hard`.
void copy_soft(const Rodozo::RodozoWeighted& solver, Rodozo::Clauses& hard);
void copy_to(const Rodozo::Clauses& source, Rodozo::Clauses& destination);

// One level: RodozoWeighted behind the level-algorithm interface.
class RodozoLevel : public LevelAlgorithm {
public:
  RodozoLevel(int n, const Rodozo::Clauses& hard, const Rodozo::WeightedClauses& soft)
      : solver(n, hard, soft) {}
  uint8_t solve() override {
    if (solver.solve()) return MS_TRUE;
    return solver.stopped() ? MS_UNDEF : MS_FALSE;
  }
  LINT level_cost() const override { return solver.lower_bound; }
  void level_model(uint64_t nvars, std::vector<bool>& bits) const override;

  Rodozo::RodozoWeighted solver;
};

class RodozoLex : public LexDriver {
public:
  // Clauses arrive as the solver's literal codes and are read, never changed.
  // The options give the time limit, the approximation settings and the verbosity.
  RodozoLex(int n, const Rodozo::Clauses& hard,
            const std::vector<Rodozo::WeightedClauses>& level_soft,
            const EngineOptions& options = EngineOptions());
  ~RodozoLex() override;

  // True when every level was solved (with no levels: the hard clauses are satisfiable),
  // or when the approximation phase gave the model after the time limit.
  bool solve();

  // After solve: MS_TRUE a model was found, MS_FALSE the hard clauses are unsatisfiable,
  // MS_UNDEF the time limit stopped the run without a final model (the model of the last
  // solved level, if any, is still published).
  std::atomic<uint8_t> status{MS_UNDEF};

  // The model of the last solved level, entry v = +v or -v for v = 0 .. nvars; null until
  // the first level is solved. A signal handler may call these while solve() runs: each
  // model is complete before it is published and stays alive as long as this object.
  bool has_model() const { return published.load(std::memory_order_acquire) != nullptr; }
  std::vector<LINT>* model() const {
    HeldModel* held = published.load(std::memory_order_acquire);
    return held ? &held->model : nullptr;
  }

  // For a run that ends while solve() runs (the signal path, an internal failure), just
  // before the held model is printed; the caller holds standard_output_lock(). When that
  // model leaves levels unproven and this driver has not said so itself ("c interrupted!"
  // of the time limit), writes "c interrupted!" and, for each such level, "s APPROX
  // CALCULATED" and "o COST", its cost under the model. Allocates nothing: an internal
  // failure may be a lack of memory.
  void write_unproven_levels(std::ostream& out) const;

  // Publishes model_bits as a signed model, which a handler reads without allocating.
  void publish_model() override;
  // Publishes a model found by the approximation phase (bit v: variable v).
  void publish_bits(const std::vector<bool>& bits);

  int32_t nvars;
  int32_t top;

protected:
  LevelAlgorithm& start_level(uint64_t level) override;
  void fix_level(uint64_t level, LevelAlgorithm& solved) override;
  bool level_time_left() override;
  LevelAlgorithm& start_without_levels() override;

private:
  bool has_deadline() const { return options.timeout_exact != 0; }
  // A level's solver as the options ask: its progress lines and the shared deadline.
  void configure(Rodozo::RodozoWeighted& solver);
  // The levels from current_level on, over the hard clauses as the solved levels left
  // them, through the approximation phase; its status becomes this driver's.
  void approximate();

  EngineOptions options;
  double deadline = 0.0;  // process CPU seconds, when has_deadline()
  const Rodozo::Clauses* hard_clauses;
  const std::vector<Rodozo::WeightedClauses>* level_soft_clauses;
  Rodozo::Clauses hard;  // as MiniSat literal codes, with the earlier levels fixed
  // A published model and the number of levels, from the first, at their optimum in it.
  struct HeldModel {
    std::vector<LINT> model;
    uint64_t proven_levels;
  };

  std::unique_ptr<RodozoLevel> level;
  std::vector<std::unique_ptr<HeldModel>> level_models;
  std::atomic<HeldModel*> published{nullptr};
  // Set, under standard_output_lock(), with the "c interrupted!" of the time limit: the
  // levels left over are the approximation's to report from then on.
  std::atomic<bool> stop_reported{false};
  std::unique_ptr<RodozoApprox> approximation;
};
