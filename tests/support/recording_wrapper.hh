// Test back end for the encoder: records every clause exactly as the wrapper interface
// hands it on (normalised), in order, and optionally solves the recorded formula with the
// exact lexicographic optimiser, so the encoder's solution output can be checked.
#pragma once

#include <vector>

#include "support/lex_optimiser.hh"
#include "wrapper/solver_wrapper.hh"

struct RecordedClause {
  bool soft = false;
  LitVector lits;  // sorted by absolute value, as the base class passes it on
  XLINT level = 0;
  LINT weight = 0;
};

class RecordingWrapper : public SolverWrapperBase<void*> {
public:
  bool optimise = false;  // solve() runs the optimiser; otherwise it reports no solution
  bool hard_only = false;
  int verbosity = 2;  // with optimise: any model of the hard clauses, no level optimised
  int init_calls = 0, set_top_calls = 0, solve_calls = 0;
  LINT top_value = 0;
  XLINT level_count = 0;
  bool level_count_set_before_clauses = true;
  std::vector<RecordedClause> clauses;
  LexResult result;
  std::vector<LINT> model;
  bool holds_model = false;

  void set_level_count(XLINT n) override {
    if (!clauses.empty()) level_count_set_before_clauses = false;
    level_count = n;
  }
  void init() override { ++init_calls; }
  void set_top(LINT t) override {
    ++set_top_calls;
    top_value = t;
  }
  LINT get_top() override { return -1; }
  void increase_weight(void*, LINT) override {}
  bool solve() override {
    ++solve_calls;
    if (!optimise) return false;
    Formula f = formula();
    if (hard_only) {
      f.levels = 0;
      f.soft.clear();
    }
    result = lex_optimise(f);
    holds_model = result.sat;
    model = result.model;
    return result.sat;
  }
  std::vector<LINT>& get_model() override { return model; }
  bool has_solution() override { return holds_model; }
  int get_verbosity() override { return verbosity; }
  int register_weight(LINT) override { return 0; }
  LINT get_min_unsat_cost() override { return 0; }
  void dump(std::ostream&) override {}

  Formula formula() const {
    Formula f;
    f.levels = level_count;
    for (const RecordedClause& c : clauses) {
      for (LINT l : c.lits) f.top = std::max<uint64_t>(f.top, static_cast<uint64_t>(l < 0 ? -l : l));
      if (c.soft) f.soft.push_back({c.lits, c.level, c.weight});
      else f.hard.push_back(c.lits);
    }
    return f;
  }

  std::vector<LitVector> hard() const {
    std::vector<LitVector> out;
    for (const RecordedClause& c : clauses)
      if (!c.soft) out.push_back(c.lits);
    return out;
  }
  std::vector<RecordedClause> soft_at(XLINT level) const {
    std::vector<RecordedClause> out;
    for (const RecordedClause& c : clauses)
      if (c.soft && c.level == level) out.push_back(c);
    return out;
  }

protected:
  void hard_clause(LitVector lits) { clauses.push_back({false, std::move(lits), 0, 0}); }
  void soft_clause(LitVector lits, XLINT level, LINT w) { clauses.push_back({true, std::move(lits), level, w}); }
  void _output_clause(LitVector& l) override { hard_clause(l); }
  void* _record_clause(LitVector&) override { return nullptr; }
  void _output_binary_clause(LINT a, LINT b) override {
    LitVector v{a, b};
    normalise_clause(v);
    hard_clause(v);
  }
  void _output_unary_clause(LINT a) override { hard_clause({a}); }
  void _output_weighted_clause(LitVector& l, XLINT level, LINT w) override { soft_clause(l, level, w); }
  void _output_unary_weighted_clause(LINT a, XLINT level, LINT w) override { soft_clause({a}, level, w); }
  void _output_binary_weighted_clause(LINT a, LINT b, XLINT level, LINT w) override {
    LitVector v{a, b};
    normalise_clause(v);
    soft_clause(v, level, w);
  }
  void _increase_weight(void*, LINT) override {}
};
