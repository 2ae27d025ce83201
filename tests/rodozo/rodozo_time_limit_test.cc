// The CPU-time limit of the Rodozo solvers and of their level driver. A SAT call that the
// deadline reaches is stopped and reported as stopped, never as unsatisfiable hard
// clauses; the driver keeps the model of the levels it solved and hands the levels left
// over to the approximation phase, as the core-guided modes do. The formulas hold a
// pigeonhole level, whose proof no solver here finishes (pellix2 included), so the limit
// is what ends each run, and a stand-in pellix2 gives the approximation's subset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engines/wms_base.hh"
#include "rodozo/Rodozo.hh"
#include "rodozo/rodozo_wrap.hh"
#include "support/driver_fixture.hh"
#include "support/small_formula.hh"
#include "support/stand_in.hh"

namespace {

const int kPigeons = 12, kHoles = 11;

int hole_var(int pigeon, int hole) { return pigeon * kHoles + hole + 1; }

// At most one pigeon per hole: the hard part.
std::vector<small_formula::Clause> one_pigeon_per_hole() {
  std::vector<small_formula::Clause> hard;
  for (int j = 0; j < kHoles; ++j)
    for (int a = 0; a < kPigeons; ++a)
      for (int b = a + 1; b < kPigeons; ++b) hard.push_back({-hole_var(a, j), -hole_var(b, j)});
  return hard;
}

// Pigeon i sits in some hole, with weight weight(i): the soft part, whose optimum is the
// lightest pigeon's weight.
small_formula::Level pigeons_in_holes(int (*weight)(int)) {
  small_formula::Level soft;
  for (int i = 0; i < kPigeons; ++i) {
    small_formula::Clause c;
    for (int j = 0; j < kHoles; ++j) c.push_back(hole_var(i, j));
    soft.emplace_back(weight(i), c);
  }
  return soft;
}

int unit_weight(int) { return 1; }
int growing_weight(int i) { return 1 + i; }

int32_t code(int lit) { return lit > 0 ? 2 * lit : 1 - 2 * lit; }

Rodozo::LitVec codes(const small_formula::Clause& c) {
  Rodozo::LitVec out;
  for (int l : c) out.push_back(code(l));
  return out;
}

Rodozo::Clauses clauses_of(const std::vector<small_formula::Clause>& in) {
  Rodozo::Clauses out;
  for (const auto& c : in) out.push_back(codes(c));
  return out;
}

// Both solvers, on unit and on unequal weights (the weighted solver then starts with its
// residue cores), with the deadline passed before the first call or reached inside one.
TEST(RodozoTimeLimit, TheDeadlineStopsTheSolversWithoutAVerdict) {
  enum Solver { kWeighted, kUnweighted };
  const struct {
    const char* name;
    Solver solver;
    int (*weight)(int);
    double seconds_left;  // the deadline, from now
  } rows[] = {
      {"weighted solver, unit weights, deadline passed", kWeighted, unit_weight, -1.0},
      {"weighted solver, unit weights, deadline in a call", kWeighted, unit_weight, 0.2},
      {"weighted solver, unequal weights, deadline passed", kWeighted, growing_weight, -1.0},
      {"weighted solver, unequal weights, deadline in a call", kWeighted, growing_weight, 0.2},
      {"unweighted solver, deadline passed", kUnweighted, unit_weight, -1.0},
      {"unweighted solver, deadline in a call", kUnweighted, unit_weight, 0.2},
  };
  const Rodozo::Clauses hard = clauses_of(one_pigeon_per_hole());
  const int nvars = kPigeons * kHoles;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const small_formula::Level level = pigeons_in_holes(row.weight);
    testing::internal::CaptureStderr();
    bool solved = true, stopped = false;
    if (row.solver == kWeighted) {
      Rodozo::WeightedClauses soft;
      for (const auto& c : level) soft.emplace_back(c.first, codes(c.second));
      Rodozo::RodozoWeighted s(nvars, hard, soft);
      s.verbose = false;
      s.time_limit.set_deadline(cpu_seconds() + row.seconds_left);
      solved = s.solve();
      stopped = s.stopped();
      EXPECT_LT(s.lower_bound, 1);  // no core is proven before the pigeonhole one
    } else {
      Rodozo::Clauses soft;
      for (const auto& c : level) soft.push_back(codes(c.second));
      Rodozo::Rodozo s(nvars, hard, soft);
      s.verbose = false;
      s.time_limit.set_deadline(cpu_seconds() + row.seconds_left);
      solved = s.solve();
      stopped = s.stopped();
      EXPECT_EQ(s.core_count, 0u);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "progress lines without being asked for";
    EXPECT_FALSE(solved);
    EXPECT_TRUE(stopped) << "a stopped search read as unsatisfiable hard clauses";
  }
}

// Level 0 wants y (easy, optimum 0); level 1 is the pigeonhole (optimum 1, never proven);
// level 2 wants z, which the hard clauses force (cost 0 under every model).
small_formula::Formula three_levels() {
  small_formula::Formula f;
  const int y = kPigeons * kHoles + 1, z = y + 1;
  f.nvars = z;
  f.hard = one_pigeon_per_hole();
  f.hard.push_back({z});
  f.levels = {{{2, {y}}}, pigeons_in_holes(unit_weight), {{3, {z}}}};
  return f;
}

// The driver under --timeout-exact: the stopped level and the later ones go to the
// approximation unless --use-pellix-lib is given; either way the model printed keeps the
// optimum of the solved level, and no level of its own prints a status line.
TEST(RodozoTimeLimit, LevelsLeftOverGoToTheApproximation) {
  const struct {
    const char* name;
    bool use_pellix_lib;
    const char* out;
    bool solved;            // solve()'s result
    bool stopped;           // solve_stopped()
    LINT pigeonhole_cost;   // level 1 under the model printed; -1: not checked
  } rows[] = {
      {"approximated", false, "c interrupted!\ns APPROX FOUND\no 1\ns APPROX CALCULATED\no 0\n", true, false, 1},
      {"not approximated", true, "c interrupted!\n", false, true, -1},
  };
  const small_formula::Formula f = three_levels();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A stand-in pellix2 names the first soft clause of the file (the first line lighter
    // than the top weight), the lightest pigeon here, as the one subset.
    StandIns tools;
    tools.add("pellix2",
              "for f; do :; done\n"
              "awk 'NR == 1 { top = $5; next } $1 < top { print \"c MCS: \" NR - 1 \" 0\"; exit }' \"$f\"\n");
    const std::string& work = tools.work();
    Scoped scope(work, tools.bin() + ":");
    EngineOptions options;
    options.timeout_exact = 0.3f;
    options.use_pellix_lib = row.use_pellix_lib;
    IDManager ids;
    ids.top_id = static_cast<uint64_t>(f.nvars);
    RodozoWrapper w(ids, options);
    small_formula::feed(w, f);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool solved = w.solve();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, row.out);
    EXPECT_EQ(err, "");
    EXPECT_EQ(solved, row.solved);
    EXPECT_EQ(w.solve_stopped(), row.stopped);
    EXPECT_EQ(dir_listing(work), "") << "temporary files left behind";
    ASSERT_TRUE(w.has_solution());
    const std::vector<LINT>& model = w.get_model();
    ASSERT_EQ(model.size(), static_cast<size_t>(f.nvars) + 1);
    auto value = [&](int lit) { return (model[std::abs(lit)] > 0) == (lit > 0); };
    for (const auto& c : f.hard) {
      bool satisfied = false;
      for (int l : c) satisfied = satisfied || value(l);
      EXPECT_TRUE(satisfied) << "a hard clause is false";
    }
    EXPECT_TRUE(value(kPigeons * kHoles + 1)) << "level 0's optimum is lost";
    if (row.pigeonhole_cost >= 0) {
      LINT cost = 0;
      for (const auto& c : f.levels[1]) {
        bool satisfied = false;
        for (int l : c.second) satisfied = satisfied || value(l);
        if (!satisfied) cost += c.first;
      }
      EXPECT_EQ(cost, row.pigeonhole_cost);
    }
  }
}

}  // namespace
