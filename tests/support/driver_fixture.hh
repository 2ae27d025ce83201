// Small formulas for the tests of the approximation drivers and PM2: clauses as lists of
// DIMACS literals, the driver's inputs built from them, the brute-force optimum of the
// shared small-formula fixture (bit v-1 of an assignment is variable v), and a scope that
// moves the working directory and PATH for the drivers' helper programs.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engines/wms_base.hh"
#include "engines/engine_options.hh"
#include "support/run.hh"
#include "support/small_formula.hh"
#include "wrapper/id_manager.hh"

typedef std::vector<int> Lits;

inline MSClause* make_clause(const Lits& lits) {
  MSClause* c = new MSClause();
  for (int l : lits) c->push(to_ms_lit(l));
  return c;
}

// len literals over variables 1..nvars, each variable drawn before its sign.
inline Lits random_clause(std::mt19937& rng, int nvars, int len) {
  Lits c;
  for (int j = 0; j < len; ++j) {
    int v = 1 + rng() % nvars;
    c.push_back(rng() % 2 ? v : -v);
  }
  return c;
}

struct Problem {
  int nvars = 0;
  std::vector<Lits> hard;
  std::vector<std::vector<std::pair<Lits, LINT>>> levels;
};

// The driver's inputs as the wrapper would hold them. The clause objects are not freed
// here: a driver may add its own to hard.
struct Inputs {
  explicit Inputs(const Problem& p) {
    ids.top_id = static_cast<uint64_t>(p.nvars);
    for (const Lits& c : p.hard) hard.push_back(make_clause(c));
    for (const auto& level : p.levels) {
      soft.emplace_back();
      weights.emplace_back();
      for (const auto& c : level) {
        soft.back().push_back(make_clause(c.first));
        weights.back().push_back(c.second);
      }
    }
  }
  IDManager ids;
  MSClauses hard;
  std::vector<MSClauses> soft;
  std::vector<MSWeights> weights;
  EngineOptions options;
};

// Inputs that own the clause objects, also those a driver added to hard, as the wrapper
// does: they are freed at the end (declare the driver after them, so it goes first).
struct OwnedInputs : Inputs {
  explicit OwnedInputs(const Problem& p) : Inputs(p) {}
  ~OwnedInputs() {
    for (MSClause* c : hard) delete c;
    for (MSClauses& level : soft)
      for (MSClause* c : level) delete c;
  }
};

// Runs the test body with the working directory and PATH changed, restoring both.
class Scoped {
public:
  // PATH becomes path_prefix + the old PATH, or path_prefix alone when replace is set.
  Scoped(const std::string& dir, const std::string& path_prefix, bool replace = false) {
    char buf[4096];
    cwd_ = getcwd(buf, sizeof buf);
    EXPECT_EQ(chdir(dir.c_str()), 0);
    const char* p = getenv("PATH");
    path_ = p ? p : "";
    setenv("PATH", (replace ? path_prefix : path_prefix + path_).c_str(), 1);
  }
  ~Scoped() {
    setenv("PATH", path_.c_str(), 1);
    EXPECT_EQ(chdir(cwd_.c_str()), 0);
  }

private:
  std::string cwd_, path_;
};

inline std::string dir_listing(const std::string& dir) { return run_program({"ls", "-A", dir}).out; }

inline bool lit_true(int l, unsigned a) { return (l > 0) == (((a >> (std::abs(l) - 1)) & 1) != 0); }
inline bool sat(const Lits& c, unsigned a) {
  return std::any_of(c.begin(), c.end(), [&](int l) { return lit_true(l, a); });
}
inline LINT level_cost(const Problem& p, size_t level, unsigned a) {
  LINT s = 0;
  for (const auto& c : p.levels[level])
    if (!sat(c.first, a)) s += c.second;
  return s;
}
inline unsigned bits_to_assignment(const std::vector<bool>& bits, int nvars) {
  unsigned a = 0;
  for (int v = 1; v <= nvars; ++v)
    if (static_cast<size_t>(v) < bits.size() && bits[v]) a |= 1u << (v - 1);
  return a;
}

// The problem in the engines' shared small-formula form.
inline small_formula::Formula as_formula(const Problem& p) {
  small_formula::Formula f;
  f.nvars = p.nvars;
  f.hard = p.hard;
  for (const auto& level : p.levels) {
    f.levels.emplace_back();
    for (const auto& c : level) f.levels.back().emplace_back(c.second, c.first);
  }
  return f;
}

// Lexicographic optima of the first `levels` levels by trying every assignment; empty
// when the hard clauses fail.
inline std::vector<LINT> brute_lex(const Problem& p, size_t levels = SIZE_MAX) {
  std::vector<LINT> optima;
  if (!small_formula::lex_optimum(as_formula(p), optima)) return {};
  if (optima.size() > levels) optima.resize(levels);
  return optima;
}
