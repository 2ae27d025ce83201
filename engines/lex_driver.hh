// The lexicographic level loop that every mode shares. Level 0 is the most important:
// each level is solved by an algorithm object of its own over the hard clauses, which by
// then hold the optima of the earlier levels; the solved level's model is published for
// the signal path, its status lines are printed, and the back end fixes its optimum as
// hard clauses before the next level. The loop also owns its edges: the problem without
// levels, the publishing of every model, and every status line any driver prints. What a
// back end does when a level is not solved (approximation, sat4j's reports) stays with it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "wrapper/literals.hh"

// Truth values as the engines keep them (MiniSat's codes).
enum : uint8_t { MS_TRUE = 0, MS_FALSE = 1, MS_UNDEF = 2 };

// One level's algorithm: a solve over the level's soft clauses and the hard clauses.
class LevelAlgorithm {
public:
  virtual ~LevelAlgorithm() = default;
  // MS_TRUE: solved, level_cost() is the level's cost; MS_FALSE: the hard clauses are
  // unsatisfiable; MS_UNDEF: stopped (a time limit, no answer).
  virtual uint8_t solve() = 0;
  virtual LINT level_cost() const = 0;
  // Whether the cost is proven optimal ("s OPTIMUM FOUND") or only reached.
  virtual bool proven_optimal() const { return true; }
  // The model found, as bits 0 .. nvars of the problem's own variables.
  virtual void level_model(uint64_t nvars, std::vector<bool>& bits) const = 0;
};

// Never destroyed while a signal may read the published model.
class LexDriver {
public:
  // Every status line a driver prints.
  enum class Status {
    optimum_found,      // "s OPTIMUM FOUND": a level solved and proven optimal
    approx_calculated,  // "s APPROX CALCULATED": a level's cost under the model at hand
    approx_found,       // "s APPROX FOUND": the approximation phase's subset
    approx_not_found,   // "s APPROX NOT FOUND"
    optimum_not_found,  // "s OPTIMUM NOT FOUND": no model at all
    unsatisfiable,      // "s UNSATISFIABLE"
  };

  // nvars: the problem's own variables 1 .. nvars, those of the published model.
  // print_status: a solved level prints "s OPTIMUM FOUND" (or "s APPROX CALCULATED" when
  // not proven) and "o COST".
  LexDriver(uint64_t nvars, bool print_status) : model_vars(nvars), print_status(print_status) {}
  LexDriver(const LexDriver&) = delete;
  LexDriver& operator=(const LexDriver&) = delete;
  virtual ~LexDriver() = default;

  // Solves levels first .. last - 1 in order. Returns MS_TRUE when all were solved, or
  // the status of the level that was not (current_level names it); a level not started
  // because level_time_left() said no leaves MS_TRUE and current_level at it.
  uint8_t solve_levels(uint64_t first, uint64_t last);
  // The problem without levels (no criteria, or every level left to a phase that did not
  // run): the algorithm of start_without_levels() over the hard clauses alone decides.
  // Its model is published when it finds one; no status line is printed.
  uint8_t solve_without_levels();

  // The status line alone, or with the "o" line of the cost in the same write: a signal's
  // solution block never comes between the two.
  static void write_status(Status status);
  static void write_status(Status status, LINT cost);

  // Takes the algorithm's model into model_bits and publishes it.
  void publish(const LevelAlgorithm& algorithm);

  // Makes a complete copy of model_bits visible to the signal path; earlier copies stay
  // alive, a reader may still hold one.
  virtual void publish_model();
  // The last published model, or null; safe from any thread.
  const std::vector<bool>* published_model() const { return published_bits.load(); }

  uint64_t model_vars;
  bool print_status;
  uint64_t current_level = 0;
  std::vector<bool> model_bits;

protected:
  // The algorithm of the level over the current hard clauses; owned by the back end and
  // alive until the next call.
  virtual LevelAlgorithm& start_level(uint64_t level) = 0;
  // The algorithm over the hard clauses and no soft clauses; alive until the next call.
  virtual LevelAlgorithm& start_without_levels() = 0;
  // Makes the solved level's optimum hard for the levels after it.
  virtual void fix_level(uint64_t level, LevelAlgorithm& solved) = 0;
  // Asked before each level: false stops the loop without starting it.
  virtual bool level_time_left() { return true; }

private:
  std::atomic<const std::vector<bool>*> published_bits{nullptr};
  std::vector<std::unique_ptr<std::vector<bool>>> published_store;
};
