// The channel through which the encoder hands a lexicographic weighted partial MaxSAT
// formula to a back end, asks it to solve and reads the model back. SolverWrapperBase
// normalises, counts and weighs every clause once, then calls the back end's hook.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "util/run_control.hh"
#include "wrapper/id_manager.hh"
#include "wrapper/literals.hh"

template <class ClauseHandle>
class SolverWrapper {
public:
  virtual ~SolverWrapper() {}
  virtual void set_level_count(XLINT n) = 0;
  virtual void init() = 0;
  virtual void set_top(LINT top) = 0;
  virtual LINT get_top() = 0;
  virtual void output_clause(LitVector& literals) = 0;
  virtual ClauseHandle record_clause(LitVector& literals) = 0;
  virtual void output_binary_clause(LINT l1, LINT l2) = 0;
  virtual void output_unary_clause(LINT l) = 0;
  virtual void output_weighted_clause(LitVector& literals, XLINT level, LINT weight) = 0;
  virtual void output_unary_weighted_clause(LINT l, XLINT level, LINT weight) = 0;
  virtual void output_binary_weighted_clause(LINT l1, LINT l2, XLINT level, LINT weight) = 0;
  virtual void increase_weight(ClauseHandle clause, LINT weight) = 0;
  virtual bool solve() = 0;
  virtual std::vector<LINT>& get_model() = 0;
  virtual bool has_solution() = 0;
  // True when solve ended without deciding the problem (a time limit stopped it): no
  // model then proves nothing.
  virtual bool solve_stopped() { return false; }
  virtual int get_verbosity() { return 2; }
  virtual int register_weight(LINT weight) = 0;
  virtual unsigned int get_clause_count() = 0;
  virtual LINT get_soft_clauses_weight() = 0;
  virtual LINT get_min_unsat_cost() = 0;
  virtual void dump(std::ostream& out) = 0;
};

template <class ClauseHandle>
class SolverWrapperBase : public SolverWrapper<ClauseHandle> {
public:
  void output_clause(LitVector& literals) override {
    normalise_clause(literals);
    ++num_clauses;
    _output_clause(literals);
  }

  ClauseHandle record_clause(LitVector& literals) override {
    normalise_clause(literals);
    return _record_clause(literals);
  }

  void output_binary_clause(LINT l1, LINT l2) override {
    if (l1 == l2) {
      output_unary_clause(l1);
      return;
    }
    ++num_clauses;
    _output_binary_clause(l1, l2);
  }

  void output_unary_clause(LINT l) override {
    ++num_clauses;
    _output_unary_clause(l);
  }

  void output_weighted_clause(LitVector& literals, XLINT level, LINT weight) override {
    normalise_clause(literals);
    ++num_clauses;
    add_soft_weight(weight);
    _output_weighted_clause(literals, level, weight);
  }

  void output_unary_weighted_clause(LINT l, XLINT level, LINT weight) override {
    ++num_clauses;
    add_soft_weight(weight);
    _output_unary_weighted_clause(l, level, weight);
  }

  void output_binary_weighted_clause(LINT l1, LINT l2, XLINT level, LINT weight) override {
    if (l1 == l2) {
      output_unary_weighted_clause(l1, level, weight);
      return;
    }
    ++num_clauses;
    add_soft_weight(weight);
    _output_binary_weighted_clause(l1, l2, level, weight);
  }

  unsigned int get_clause_count() override { return num_clauses; }
  LINT get_soft_clauses_weight() override { return total_soft_weight; }

protected:
  virtual void _output_clause(LitVector& literals) = 0;
  virtual ClauseHandle _record_clause(LitVector& literals) = 0;
  virtual void _output_binary_clause(LINT l1, LINT l2) = 0;
  virtual void _output_unary_clause(LINT l) = 0;
  virtual void _output_weighted_clause(LitVector& literals, XLINT level, LINT weight) = 0;
  virtual void _output_unary_weighted_clause(LINT l, XLINT level, LINT weight) = 0;
  virtual void _output_binary_weighted_clause(LINT l1, LINT l2, XLINT level, LINT weight) = 0;
  virtual void _increase_weight(ClauseHandle clause, LINT weight) = 0;

  LINT total_soft_weight = 0;
  unsigned int num_clauses = 0;

private:
  // The back ends take the total plus one as the weight of a hard clause, so the total
  // stays below the largest 64-bit value; every cost, a sum of some weights, then fits.
  void add_soft_weight(LINT weight) {
    assert(weight >= 1);
    if (__builtin_add_overflow(total_soft_weight, weight, &total_soft_weight) || total_soft_weight == INT64_MAX)
      fail_weight_overflow();
  }
};
