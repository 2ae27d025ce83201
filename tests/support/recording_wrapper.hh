// The tests' back end: records every clause exactly as the wrapper interface hands it on
// (normalised), in order, with the hook that received it, and optionally solves the
// recorded formula with the exact lexicographic optimiser, so the encoder's solution
// output can be checked. With keep_clauses off it only counts (the encoding benchmark).
#pragma once

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <vector>

#include "support/lex_optimiser.hh"
#include "support/small_formula.hh"
#include "wrapper/solver_wrapper.hh"

// The back-end hook a clause reached: the base class turns some calls into others (a
// binary clause of one literal twice into a unit, for one).
enum class Hook { clause, binary, unary, weighted, binary_weighted, unary_weighted };

struct RecordedClause {
  bool soft = false;
  LitVector lits;  // sorted by absolute value, as the base class passes it on
  XLINT level = 0;
  LINT weight = 0;
  Hook hook = Hook::clause;
};

class RecordingWrapper : public SolverWrapperBase<void*> {
public:
  bool keep_clauses = true;  // off: clauses are counted, not kept
  bool optimise = false;     // solve() runs the optimiser; otherwise it reports no solution
  bool hard_only = false;
  int verbosity = 2;  // with optimise: any model of the hard clauses, no level optimised
  int init_calls = 0, set_top_calls = 0, solve_calls = 0;
  LINT top_value = 0;
  XLINT level_count = 0;
  bool level_count_set_before_clauses = true;
  uint64_t literals = 0;  // over every clause received, kept or not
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
    small_formula::Formula f = formula();
    if (hard_only) f.levels.clear();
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

  // The recorded clauses as a formula over variables 1 .. the largest one used; soft
  // clauses beyond the level count belong to no level.
  small_formula::Formula formula() const {
    small_formula::Formula f;
    f.levels.resize(level_count);
    for (const RecordedClause& c : clauses) {
      small_formula::Clause lits;
      for (LINT l : c.lits) {
        assert(l >= -INT_MAX && l <= INT_MAX);
        f.nvars = std::max(f.nvars, static_cast<int>(l < 0 ? -l : l));
        lits.push_back(static_cast<int>(l));
      }
      if (!c.soft) f.hard.push_back(lits);
      else if (c.level < level_count) f.levels[c.level].emplace_back(c.weight, lits);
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
  void record(Hook hook, bool soft, const LitVector& lits, XLINT level, LINT weight) {
    literals += lits.size();
    if (keep_clauses) clauses.push_back({soft, lits, level, weight, hook});
  }
  void record_unit(Hook hook, bool soft, LINT a, XLINT level, LINT weight) {
    ++literals;
    if (keep_clauses) clauses.push_back({soft, {a}, level, weight, hook});
  }
  // The base class passes a pair on as given: it is recorded sorted, as longer clauses come.
  void record_pair(Hook hook, bool soft, LINT a, LINT b, XLINT level, LINT weight) {
    literals += 2;
    if (!keep_clauses) return;
    LitVector v{a, b};
    normalise_clause(v);
    clauses.push_back({soft, std::move(v), level, weight, hook});
  }
  void _output_clause(LitVector& l) override { record(Hook::clause, false, l, 0, 0); }
  void* _record_clause(LitVector&) override { return nullptr; }
  void _output_binary_clause(LINT a, LINT b) override { record_pair(Hook::binary, false, a, b, 0, 0); }
  void _output_unary_clause(LINT a) override { record_unit(Hook::unary, false, a, 0, 0); }
  void _output_weighted_clause(LitVector& l, XLINT level, LINT w) override {
    record(Hook::weighted, true, l, level, w);
  }
  void _output_unary_weighted_clause(LINT a, XLINT level, LINT w) override {
    record_unit(Hook::unary_weighted, true, a, level, w);
  }
  void _output_binary_weighted_clause(LINT a, LINT b, XLINT level, LINT w) override {
    record_pair(Hook::binary_weighted, true, a, b, level, w);
  }
  void _increase_weight(void*, LINT) override {}
};
