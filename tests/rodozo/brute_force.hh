// Small weighted MaxSAT instances in signed literals (±variable) and their optimum found by
// trying every assignment: the reference the solver's results are compared with.
#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace rodozo_test {

typedef std::vector<int> Clause;
typedef std::vector<std::pair<int64_t, Clause>> Soft;

struct Instance {
  int nvars = 0;
  std::vector<Clause> hard;
  std::vector<Soft> levels;  // most important first
};

inline bool satisfied(const Clause& c, uint32_t assignment) {
  for (int l : c) {
    const bool value = (assignment >> (std::abs(l) - 1)) & 1;
    if ((l > 0) == value) return true;
  }
  return false;
}

inline bool satisfies_hard(const Instance& in, uint32_t assignment) {
  for (const Clause& c : in.hard)
    if (!satisfied(c, assignment)) return false;
  return true;
}

inline int64_t cost(const Soft& soft, uint32_t assignment) {
  int64_t sum = 0;
  for (const auto& c : soft)
    if (!satisfied(c.second, assignment)) sum += c.first;
  return sum;
}

inline std::vector<int64_t> costs(const Instance& in, uint32_t assignment) {
  std::vector<int64_t> out;
  for (const Soft& level : in.levels) out.push_back(cost(level, assignment));
  return out;
}

// The lexicographically smallest cost vector over the models of the hard clauses; false
// when there is none.
inline bool lex_optimum(const Instance& in, std::vector<int64_t>& best) {
  bool found = false;
  for (uint32_t a = 0; a < (uint32_t(1) << in.nvars); ++a) {
    if (!satisfies_hard(in, a)) continue;
    std::vector<int64_t> c = costs(in, a);
    if (!found || c < best) best = c;
    found = true;
  }
  return found;
}

inline Clause random_clause(std::mt19937& rng, int nvars, int max_len) {
  Clause c;
  const int len = std::uniform_int_distribution<int>(1, max_len)(rng);
  for (int i = 0; i < len; ++i) {
    const int v = std::uniform_int_distribution<int>(1, nvars)(rng);
    c.push_back(rng() & 1 ? v : -v);
  }
  return c;
}

// Random instances: a few hard clauses of up to three literals (sometimes unsatisfiable),
// soft clauses of one to three literals with weights up to `max_weight`.
inline Instance random_instance(std::mt19937& rng, int nvars, int levels, int64_t max_weight) {
  Instance in;
  in.nvars = nvars;
  const int nhard = std::uniform_int_distribution<int>(0, 2 * nvars)(rng);
  for (int i = 0; i < nhard; ++i) in.hard.push_back(random_clause(rng, nvars, 3));
  for (int k = 0; k < levels; ++k) {
    Soft soft;
    const int nsoft = std::uniform_int_distribution<int>(0, 2 * nvars)(rng);
    for (int i = 0; i < nsoft; ++i) {
      const int64_t weight = std::uniform_int_distribution<int64_t>(1, max_weight)(rng);  // drawn first
      soft.emplace_back(weight, random_clause(rng, nvars, 3));
    }
    in.levels.push_back(soft);
  }
  return in;
}

}  // namespace rodozo_test
