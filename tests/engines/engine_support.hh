// Small lexicographic weighted formulas for the engine tests: a seeded generator, a
// brute-force lexicographic optimum, and feeding a formula through the wrapper interface.
#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "wrapper/solver_wrapper.hh"

namespace engine_test {

struct Formula {
  int nvars = 0;
  std::vector<LitVector> hard;
  // Per level: (weight, clause).
  std::vector<std::vector<std::pair<LINT, LitVector>>> levels;
};

inline bool satisfied(const LitVector& c, uint32_t a) {
  for (LINT l : c) {
    bool v = (a >> ((l < 0 ? -l : l) - 1)) & 1;
    if (v == (l > 0)) return true;
  }
  return false;
}

inline std::vector<LINT> costs(const Formula& f, uint32_t a) {
  std::vector<LINT> out;
  for (const auto& level : f.levels) {
    LINT c = 0;
    for (const auto& sc : level)
      if (!satisfied(sc.second, a)) c += sc.first;
    out.push_back(c);
  }
  return out;
}

inline bool hard_ok(const Formula& f, uint32_t a) {
  for (const auto& c : f.hard)
    if (!satisfied(c, a)) return false;
  return true;
}

// The lexicographically least cost vector over the models of the hard clauses; false
// when there is none.
inline bool brute_optimum(const Formula& f, std::vector<LINT>& best) {
  bool found = false;
  for (uint32_t a = 0; a < (1u << f.nvars); ++a) {
    if (!hard_ok(f, a)) continue;
    std::vector<LINT> c = costs(f, a);
    if (!found || c < best) best = c;
    found = true;
  }
  return found;
}

inline LitVector random_clause(std::mt19937& rng, int nvars, int max_len) {
  int len = std::uniform_int_distribution<int>(1, max_len)(rng);
  LitVector c;
  for (int i = 0; i < len; ++i) {
    LINT v = std::uniform_int_distribution<int>(1, nvars)(rng);
    c.push_back(rng() % 2 ? v : -v);
  }
  return c;
}

// weighted: weights 1..max_weight; otherwise all weights 1.
inline Formula random_formula(std::mt19937& rng, int nvars, int nhard, int nlevels, int nsoft,
                              bool weighted, LINT max_weight = 6) {
  Formula f;
  f.nvars = nvars;
  for (int i = 0; i < nhard; ++i) f.hard.push_back(random_clause(rng, nvars, 3));
  f.levels.resize(nlevels);
  for (auto& level : f.levels)
    for (int i = 0; i < nsoft; ++i) {
      LINT w = weighted ? std::uniform_int_distribution<LINT>(1, max_weight)(rng) : 1;
      level.emplace_back(w, random_clause(rng, nvars, 3));
    }
  return f;
}

// As the encoder sends a formula: units and pairs through their own operations.
inline void feed(SolverWrapper<void*>& w, const Formula& f) {
  w.init();
  w.set_top(1);
  w.set_level_count(f.levels.size());
  for (LitVector c : f.hard) {
    if (c.size() == 1) w.output_unary_clause(c[0]);
    else if (c.size() == 2) w.output_binary_clause(c[0], c[1]);
    else w.output_clause(c);
  }
  for (std::size_t k = 0; k < f.levels.size(); ++k)
    for (auto sc : f.levels[k]) {
      LitVector& c = sc.second;
      if (c.size() == 1) w.output_unary_weighted_clause(c[0], k, sc.first);
      else if (c.size() == 2) w.output_binary_weighted_clause(c[0], c[1], k, sc.first);
      else w.output_weighted_clause(c, k, sc.first);
    }
}

}  // namespace engine_test
