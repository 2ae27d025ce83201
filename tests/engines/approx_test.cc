// The approximation phase of BMOExt: the weighted CNF file, the subset lines it reads,
// the choice of the cheapest subset, whole runs with the real pellix2 against brute
// force, and its failures (no enumerator, a subset that leaves the hard clauses
// unsatisfiable, a SAT call stopped by the time limit), with a stand-in pellix2 where
// the answer must be forced.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/driver_fixture.hh"
#include "engines/bmo_ext.hh"
#include "support/run.hh"
#include "support/stand_in.hh"

namespace {

using small_formula::Formula;

TEST(ApproxFiles, WeightedAndPlainCnf) {
  Formula p;
  p.nvars = 7;
  p.hard = {{4, -7}};
  p.levels = {{{12, {-4, 7}}, {3, {1}}}, {}};
  OwnedInputs in(p);
  BMOExt driver(in.ids, in.hard, in.soft, in.weights, in.options);
  TempDir dir;
  std::string path = dir.path() + "/f";
  driver.dump_formula(0, &path[0]);
  EXPECT_EQ(read_file(path), "p wcnf 7 3 16\n16 4 -7 0\n12 -4 7 0\n3 1 0\n");
  driver.dump_formula(1, &path[0]);
  EXPECT_EQ(read_file(path), "p cnf 7 1\n4 -7 0\n");
}

TEST(ApproxFiles, SubsetLines) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<uint64_t> positions;
  } cases[] = {
      {"3 5 0", true, {2, 4}},
      {"3 5", true, {2, 4}},
      {"0", true, {}},
      {"", true, {}},
      {"3  5 0", false, {}},
      {" 3 0", false, {}},
      {"3 5 0 ", false, {}},
      {"-3 0", false, {}},
      {"+3 0", false, {}},
      {"3,5 0", false, {}},
      {"3\t5 0", false, {}},
      {"99999999999999999999999 0", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint64_t> positions;
    EXPECT_EQ(BMOExt::parse_pellix_line(c.text, positions), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(positions, c.positions) << c.text;
    }
  }
}

// Two hard clauses, four soft clauses of weights 1, 2, 4, 8 (all satisfiable together,
// so any subset leaves a satisfiable formula).
TEST(ApproxFiles, CheapestUsableSubsetIsTakenFirstOnTies) {
  Formula p;
  p.nvars = 4;
  p.hard = {{1, 2}, {3, 4}};
  p.levels = {{{1, {1}}, {2, {2}}, {4, {3}}, {8, {4}}}};
  OwnedInputs in(p);
  BMOExt driver(in.ids, in.hard, in.soft, in.weights, in.options);
  TempDir dir;
  std::string answer = dir.write("answer",
                                 "c some line\n"
                                 "c MCS: 4 0\n"            // soft 1: cost 2
                                 "c MCS: 1 3 0\n"          // names a hard clause: not used
                                 "c MCS: 3 7 0\n"          // past the file: not used
                                 "c MCS: 3  0\n"           // malformed
                                 "c Approx MCS: 3 0\n"     // soft 0: cost 1
                                 "c MCS: 3 3 0\n"          // soft 0 once: cost 1, a tie
                                 "v MCS: 0\n");
  std::vector<uint64_t> mcs;
  EXPECT_EQ(driver.get_pellix_result(answer, mcs, 0), 1);
  EXPECT_EQ(mcs, (std::vector<uint64_t>{2}));
  // Fixed: the three soft clauses outside the subset are hard now.
  EXPECT_EQ(in.hard.size(), 5u);
  const uint32_t a = small_formula::assignment_of(driver.approx_model_bits, 4);
  EXPECT_TRUE(small_formula::holds(2, a) && small_formula::holds(3, a) && small_formula::holds(4, a));

  // "c MCS: 3 5 0" with two hard clauses names soft clauses 0 and 2.
  OwnedInputs in2(p);
  BMOExt second(in2.ids, in2.hard, in2.soft, in2.weights, in2.options);
  std::string line = dir.write("answer2", "c MCS: 3 5 0\n");
  EXPECT_EQ(second.get_pellix_result(line, mcs, 0), 5);
}

// Random formulas, every level but the first few left to pellix2 (which enumerates them
// completely well within its time): the approximated level gets exactly its
// lexicographic optimum, later levels the cost of that model, and the final model keeps
// the exact levels' optima.
TEST(ApproxSolve, RealPellix2AgainstBruteForce) {
  std::mt19937 rng(99);
  TempDir dir;
  Scoped scope(dir.path(), std::string(Z2_BIN_DIR) + ":");
  int found = 0;
  for (int round = 0; round < 40; ++round) {
    Formula p;
    p.nvars = 3 + rng() % 5;
    auto clause = [&](int len) { return random_clause(rng, p.nvars, len); };
    for (int i = 0; i < static_cast<int>(rng() % 4); ++i) p.hard.push_back(clause(2 + rng() % 2));
    const int nlevels = 1 + rng() % 3;
    for (int l = 0; l < nlevels; ++l) {
      p.levels.emplace_back();
      for (int i = 0; i < static_cast<int>(rng() % 5); ++i) {
        const small_formula::Clause c = clause(1 + rng() % 2);  // drawn before its weight
        p.levels.back().emplace_back(LINT(1 + rng() % 5), c);
      }
    }
    const int approx = 1 + rng() % nlevels;
    const int exact = nlevels - approx;
    // The optima of the exact levels and of the first approximated one; empty when the
    // hard clauses fail.
    std::vector<LINT> optimum;
    if (small_formula::lex_optimum(p, optimum)) optimum.resize(exact + 1);
    OwnedInputs in(p);
    in.options.approx_levels = approx;
    BMOExt driver(in.ids, in.hard, in.soft, in.weights, in.options);
    testing::internal::CaptureStdout();
    bool ok = driver.solve();
    std::string out = testing::internal::GetCapturedStdout();
    SCOPED_TRACE(testing::Message() << "round " << round << " approx " << approx << "\n" << out);
    EXPECT_EQ(dir_listing(dir.path()), "") << "temporary files left behind";
    if (optimum.empty()) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(out, "s APPROX NOT FOUND\n");
      continue;
    }
    ASSERT_TRUE(ok);
    ++found;
    std::string want;
    for (int l = 0; l < exact; ++l) want += "s OPTIMUM FOUND\no " + std::to_string(optimum[l]) + "\n";
    want += "s APPROX FOUND\no " + std::to_string(optimum[exact]) + "\n";
    const uint32_t approx_model = small_formula::assignment_of(driver.approx_model_bits, p.nvars);
    for (int l = exact + 1; l < nlevels; ++l)
      want += "s APPROX CALCULATED\no " + std::to_string(small_formula::cost(p.levels[l], approx_model)) + "\n";
    EXPECT_EQ(out, want);
    const uint32_t model = small_formula::assignment_of(driver.model_bits, p.nvars);
    for (const small_formula::Clause& c : p.hard) EXPECT_TRUE(small_formula::satisfied(c, model));
    for (int l = 0; l <= exact; ++l) EXPECT_LE(small_formula::cost(p.levels[l], model), optimum[l]) << l;
  }
  EXPECT_GT(found, 25);
}

// A stand-in pellix2: it saves its arguments (file "args") and prints the file "answer",
// sleeping the seconds of the file "sleep_before" before and of "sleep_after" after it.
class FakePellix : public testing::Test {
protected:
  void SetUp() override {
    tools.add("pellix2",
              "echo \"$@\" > $d/args\n"
              "[ -f $d/sleep_before ] && sleep $(cat $d/sleep_before)\n"
              "cat $d/answer 2>/dev/null\n"
              "[ -f $d/sleep_after ] && sleep $(cat $d/sleep_after)\n"
              "exit 0\n");
    // Level 0 is solved exactly (x1 wanted); level 1 wants -x2 and x2, one must go.
    p.nvars = 2;
    p.hard = {{1, 2}};
    p.levels = {{{1, {1}}}, {{1, {-2}}, {1, {2}}}};
  }
  std::string run(EngineOptions& o, bool* ok, std::vector<bool>* model = nullptr, const std::string& path = "") {
    Scoped scope(tools.work(), path.empty() ? tools.bin() + ":" : path, !path.empty());
    OwnedInputs in(p);
    in.options = o;
    BMOExt driver(in.ids, in.hard, in.soft, in.weights, in.options);
    testing::internal::CaptureStdout();
    *ok = driver.solve();
    if (model) *model = driver.model_bits;
    EXPECT_EQ(dir_listing(tools.work()), "") << "temporary files left behind";
    return testing::internal::GetCapturedStdout();
  }
  // A run with level 1 left to pellix2 under timeout_approx: whatever pellix2 does, the
  // driver ends with a model that keeps level 0's optimum (x1).
  std::string run_keeping_level_0(int timeout_approx, const std::string& path = "") {
    EngineOptions o;
    o.approx_levels = 1;
    o.timeout_approx = timeout_approx;
    bool ok = false;
    std::vector<bool> model;
    const std::string out = run(o, &ok, &model, path);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(model.size() >= 2 && model[1]) << "level 0's optimum (x1) is kept";
    return out;
  }
  StandIns tools;
  Formula p;
};

TEST_F(FakePellix, CommandLineOfTheEnumerator) {
  tools.write("answer", "c MCS: 3 0\n");
  struct Case {
    int timeout;
    const char* args;
    const char* expected_prefix;
  } cases[] = {
      {5, "", "-T 5 pellix_in_"},
      {0, "", "pellix_in_"},
      {7, "  -n   1 ", "-T 7 -n 1 pellix_in_"},
  };
  for (const Case& c : cases) {
    EngineOptions o;
    o.approx_levels = 1;
    o.timeout_approx = c.timeout;
    o.approx_args = c.args;
    bool ok = false;
    EXPECT_EQ(run(o, &ok), "s OPTIMUM FOUND\no 0\ns APPROX FOUND\no 1\n");
    EXPECT_TRUE(ok);
    EXPECT_EQ(tools.read("args").rfind(c.expected_prefix, 0), 0u) << tools.read("args");
  }
}

// Whenever no subset is obtained, the levels solved exactly still give an installation.
TEST_F(FakePellix, NoSubsetStillGivesTheExactLevelsModel) {
  struct Case {
    const char* name;
    const char* answer;  // null: no enumerator on PATH at all
    int timeout_approx;
    const char* out;
  } cases[] = {
      {"no enumerator", nullptr, 5, "s OPTIMUM FOUND\no 0\ns APPROX NOT FOUND\n"},
      {"no subset line", "c nothing\nc MCS: x 0\n", 5, "s OPTIMUM FOUND\no 0\ns APPROX NOT FOUND\n"},
      {"no time", "c MCS: 3 0\n", -1,
       "s OPTIMUM FOUND\no 0\nc no time left; not running pellix2\ns APPROX NOT FOUND\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.answer) tools.write("answer", c.answer);
    EXPECT_EQ(run_keeping_level_0(c.timeout_approx, c.answer ? "" : std::string("/nonexistent")), c.out);
  }
}

// An enumerator still running past the seconds it was given is stopped: the sets it
// printed count, and without one the exact levels' model stands. With no time limit it
// runs as long as it takes.
TEST_F(FakePellix, EnumeratorRunningPastItsLimitIsStopped) {
  const char* const stopped = "pellix2 did not end within its time limit and was stopped\n";
  struct Case {
    const char* name;
    int timeout_approx;
    const char* sleep_before;  // seconds, or null
    const char* sleep_after;
    const char* out;
    bool stopped;
  } cases[] = {
      {"no set before the limit", 1, "100000", nullptr, "s OPTIMUM FOUND\no 0\ns APPROX NOT FOUND\n", true},
      {"a set, then no end", 1, nullptr, "100000", "s OPTIMUM FOUND\no 0\ns APPROX FOUND\no 1\n", true},
      // Longer than the grace past a limit of 0 seconds: 0 is no limit at all.
      {"no limit", 0, "3", nullptr, "s OPTIMUM FOUND\no 0\ns APPROX FOUND\no 1\n", false},
  };
  tools.write("answer", "c MCS: 3 0\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tools.remove("sleep_before");
    tools.remove("sleep_after");
    if (c.sleep_before) tools.write("sleep_before", c.sleep_before);
    if (c.sleep_after) tools.write("sleep_after", c.sleep_after);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_keeping_level_0(c.timeout_approx), c.out);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find(stopped) != std::string::npos, c.stopped) << err;
  }
}

void solve_quietly(const StandIns& tools, const Formula& p) {
  Scoped scope(tools.work(), tools.bin() + ":");
  OwnedInputs in(p);
  in.options.approx_levels = 1;
  BMOExt driver(in.ids, in.hard, in.soft, in.weights, in.options);
  driver.solve();
}

TEST_F(FakePellix, SubsetThatLeavesTheFormulaUnsatisfiableEndsTheRun) {
  tools.write("answer", "c MCS: 0\n");  // keeps both -x2 and x2
  EXPECT_EXIT(solve_quietly(tools, p), testing::ExitedWithCode(1),
              "^fatal error: pellix2 produced an empty MCS but the instance is not satisfiable\n$");
  EXPECT_EQ(dir_listing(tools.work()), "") << "temporary files left behind";
}

// The SAT call after hardening stopped by the exact time limit: no fatal error, the
// approximation is not found, and the hard clauses as the exact levels left them decide.
TEST_F(FakePellix, InterruptedSatCallAfterHardeningIsNoSubsetFailure) {
  // Pigeonhole 9 into 8 as hard clauses: unsatisfiable and a few tenths of a second of
  // search, so the tiny limit stops the call first even on a loaded machine, where the
  // waiting thread can be descheduled for tens of milliseconds.
  p = Formula();
  const int pigeons = 9, holes = 8;
  auto var = [&](int i, int j) { return i * holes + j + 1; };
  p.nvars = pigeons * holes;
  for (int i = 0; i < pigeons; ++i) {
    small_formula::Clause c;
    for (int j = 0; j < holes; ++j) c.push_back(var(i, j));
    p.hard.push_back(c);
  }
  for (int j = 0; j < holes; ++j)
    for (int a = 0; a < pigeons; ++a)
      for (int b = a + 1; b < pigeons; ++b) p.hard.push_back({-var(a, j), -var(b, j)});
  p.levels = {{{1, {1}}}};
  tools.write("answer", "c MCS: 0\n");
  EngineOptions o;
  o.approx_levels = 1;
  o.timeout_exact = 1e-6f;
  bool ok = true;
  std::string out = run(o, &ok);
  EXPECT_EQ(out, "c interrupted!\ns APPROX NOT FOUND\n");
  EXPECT_FALSE(ok);  // the pigeons really do not fit
}

}  // namespace
