// The level drivers' inputs built from a small formula (tests/support/small_formula.hh),
// and a scope that moves the working directory and PATH for the drivers' helper programs.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engines/wms_base.hh"
#include "engines/engine_options.hh"
#include "support/run.hh"
#include "support/small_formula.hh"
#include "wrapper/id_manager.hh"

inline MSClause* make_clause(const small_formula::Clause& lits) {
  MSClause* c = new MSClause();
  for (int l : lits) c->push(to_ms_lit(l));
  return c;
}

// len literals over variables 1..nvars, each variable drawn before its sign.
inline small_formula::Clause random_clause(std::mt19937& rng, int nvars, int len) {
  small_formula::Clause c;
  for (int j = 0; j < len; ++j) {
    int v = 1 + rng() % nvars;
    c.push_back(rng() % 2 ? v : -v);
  }
  return c;
}

// The driver's inputs as the wrapper would hold them. The clause objects are not freed
// here: a driver may add its own to hard.
struct Inputs {
  explicit Inputs(const small_formula::Formula& f) {
    ids.top_id = static_cast<uint64_t>(f.nvars);
    for (const small_formula::Clause& c : f.hard) hard.push_back(make_clause(c));
    for (const small_formula::Level& level : f.levels) {
      soft.emplace_back();
      weights.emplace_back();
      for (const auto& c : level) {
        soft.back().push_back(make_clause(c.second));
        weights.back().push_back(c.first);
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
  explicit OwnedInputs(const small_formula::Formula& f) : Inputs(f) {}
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
