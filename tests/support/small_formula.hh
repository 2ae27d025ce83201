// Small lexicographic weighted formulas, the one formula type of the tests: clauses of
// signed literals (±variable, variable v is bit v - 1 of an assignment), seeded
// generators, the brute-force lexicographic optimum over every assignment, reading an
// assignment back from a model, and feeding a formula through the solver-wrapper
// interface as the encoder sends it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "wrapper/solver_wrapper.hh"

namespace small_formula {

typedef std::vector<int> Clause;
typedef std::vector<std::pair<LINT, Clause>> Level;  // (weight, clause)

struct Formula {
  int nvars = 0;
  std::vector<Clause> hard;
  std::vector<Level> levels;  // most important first
};

inline bool holds(int literal, uint32_t assignment) {
  return (literal > 0) == (((assignment >> (std::abs(literal) - 1)) & 1) != 0);
}

inline bool satisfied(const Clause& c, uint32_t assignment) {
  for (int l : c)
    if (holds(l, assignment)) return true;
  return false;
}

inline bool hard_ok(const Formula& f, uint32_t assignment) {
  for (const Clause& c : f.hard)
    if (!satisfied(c, assignment)) return false;
  return true;
}

inline LINT cost(const Level& level, uint32_t assignment) {
  LINT sum = 0;
  for (const auto& c : level)
    if (!satisfied(c.second, assignment)) sum += c.first;
  return sum;
}

inline std::vector<LINT> costs(const Formula& f, uint32_t assignment) {
  std::vector<LINT> out;
  for (const Level& level : f.levels) out.push_back(cost(level, assignment));
  return out;
}

// The lexicographically least cost vector over the models of the hard clauses; false
// when there is none. Its first k entries are the optima of the first k levels.
inline bool lex_optimum(const Formula& f, std::vector<LINT>& best) {
  bool found = false;
  for (uint32_t a = 0; a < (uint32_t(1) << f.nvars); ++a) {
    if (!hard_ok(f, a)) continue;
    std::vector<LINT> c = costs(f, a);
    if (!found || c < best) best = c;
    found = true;
  }
  return found;
}

// The assignment of variables 1 .. nvars that a back end's model describes (entry v is v
// or -v, entry 0 is 0); checks that shape on the way.
inline uint32_t assignment_of(const std::vector<LINT>& model, int nvars) {
  EXPECT_EQ(model.size(), std::size_t(nvars) + 1);
  EXPECT_EQ(model[0], 0);
  uint32_t a = 0;
  for (int v = 1; v <= nvars && v < int(model.size()); ++v) {
    EXPECT_TRUE(model[v] == v || model[v] == -v) << "entry " << v << " is " << model[v];
    if (model[v] > 0) a |= 1u << (v - 1);
  }
  return a;
}

// The same from a model given as one truth value per variable (entry v for variable v;
// variables past its end are false).
inline uint32_t assignment_of(const std::vector<bool>& bits, int nvars) {
  uint32_t a = 0;
  for (int v = 1; v <= nvars; ++v)
    if (static_cast<std::size_t>(v) < bits.size() && bits[v]) a |= 1u << (v - 1);
  return a;
}

// One to max_len literals over variables 1 .. nvars; each variable drawn before its sign.
inline Clause random_clause(std::mt19937& rng, int nvars, int max_len) {
  Clause c;
  const int len = std::uniform_int_distribution<int>(1, max_len)(rng);
  for (int i = 0; i < len; ++i) {
    const int v = std::uniform_int_distribution<int>(1, nvars)(rng);
    c.push_back(rng() % 2 ? v : -v);
  }
  return c;
}

// nhard hard clauses and nsoft soft clauses per level, up to three literals each; weights
// 1 .. max_weight when weighted, else 1.
inline Formula random_formula(std::mt19937& rng, int nvars, int nhard, int nlevels, int nsoft,
                              bool weighted, LINT max_weight = 6) {
  Formula f;
  f.nvars = nvars;
  for (int i = 0; i < nhard; ++i) f.hard.push_back(random_clause(rng, nvars, 3));
  f.levels.resize(nlevels);
  for (Level& level : f.levels)
    for (int i = 0; i < nsoft; ++i) {
      const LINT w = weighted ? std::uniform_int_distribution<LINT>(1, max_weight)(rng) : 1;
      level.emplace_back(w, random_clause(rng, nvars, 3));
    }
  return f;
}

// As random_formula, with 0 .. 2 nvars hard clauses and 0 .. 2 nvars soft clauses per
// level drawn too (sometimes unsatisfiable), weights 1 .. max_weight.
inline Formula random_instance(std::mt19937& rng, int nvars, int nlevels, LINT max_weight) {
  Formula f;
  f.nvars = nvars;
  const int nhard = std::uniform_int_distribution<int>(0, 2 * nvars)(rng);
  for (int i = 0; i < nhard; ++i) f.hard.push_back(random_clause(rng, nvars, 3));
  for (int k = 0; k < nlevels; ++k) {
    Level level;
    const int nsoft = std::uniform_int_distribution<int>(0, 2 * nvars)(rng);
    for (int i = 0; i < nsoft; ++i) {
      const LINT weight = std::uniform_int_distribution<LINT>(1, max_weight)(rng);  // drawn first
      level.emplace_back(weight, random_clause(rng, nvars, 3));
    }
    f.levels.push_back(level);
  }
  return f;
}

// Weight profiles for a level's soft clauses: many distinct weights, all equal, and one
// huge weight among tiny ones. `weight` gets the generator and the clause's index.
struct WeightProfile {
  const char* name;
  std::function<LINT(std::mt19937&, int)> weight;
};

inline const std::vector<WeightProfile>& weight_profiles() {
  static const std::vector<WeightProfile> profiles = {
      {"distinct", [](std::mt19937& rng, int) { return LINT(1 + rng() % 10000); }},
      {"equal", [](std::mt19937&, int) { return LINT(7); }},
      {"one huge", [](std::mt19937& rng, int i) { return i == 0 ? LINT(1) << 40 : LINT(1 + rng() % 3); }},
  };
  return profiles;
}

// As the encoder sends a formula: units and pairs through their own operations.
inline void feed(SolverWrapper<void*>& w, const Formula& f) {
  w.init();
  w.set_top(1);
  w.set_level_count(f.levels.size());
  for (const Clause& given : f.hard) {
    LitVector c(given.begin(), given.end());
    if (c.size() == 1) w.output_unary_clause(c[0]);
    else if (c.size() == 2) w.output_binary_clause(c[0], c[1]);
    else w.output_clause(c);
  }
  for (std::size_t k = 0; k < f.levels.size(); ++k)
    for (const auto& sc : f.levels[k]) {
      LitVector c(sc.second.begin(), sc.second.end());
      if (c.size() == 1) w.output_unary_weighted_clause(c[0], k, sc.first);
      else if (c.size() == 2) w.output_binary_weighted_clause(c[0], c[1], k, sc.first);
      else w.output_weighted_clause(c, k, sc.first);
    }
}

}  // namespace small_formula
