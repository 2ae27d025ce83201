/*
 * Feeds formulas with several soft-clause levels to RodozoWrapper and compares what solve()
 * returns and the model it leaves with known answers or an exhaustive search. The usual path sets
 * the highest id in an IDManager, builds the wrapper on it, passes the clauses in with feed, calls
 * solve and reads get_model, where entry v is v or -v. Further tests expect the process to exit on
 * ids or levels out of range. The last one reads the model from a timer signal while solve runs,
 * sharing a global probe with the handler.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>

#include <atomic>
#include <regex>
#include <string>

#include "support/small_formula.hh"
#include "rodozo/rodozo_wrap.hh"

using Instance = small_formula::Formula;

namespace {

using small_formula::assignment_of;
using small_formula::feed;

TEST(RodozoWrapper, BeforeSolveItHoldsNoSolution) {
  IDManager ids;
  RodozoWrapper w(ids);
  EXPECT_FALSE(w.has_solution());
  EXPECT_TRUE(w.get_model().empty());
  EXPECT_EQ(w.get_verbosity(), 2);
  EXPECT_EQ(w.get_top(), -1);
  LitVector c = {1};
  EXPECT_EQ(w.record_clause(c), nullptr);
}

// Every level's optimum is kept while the later ones are optimised: the model's cost vector
// is the lexicographic optimum found by trying every assignment.
TEST(RodozoWrapper, SolvesLevelsLexicographicallyLikeBruteForce) {
  std::mt19937 rng(7);
  int unsat = 0, multi = 0;
  for (int round = 0; round < 300; ++round) {
    // Sizes, level counts and weights cycle together every 24 rounds: round 13 has 6 variables, 2
    // levels and weights up to 5. The largest bound, 2^40, makes costs that a 32-bit sum could not
    // hold.
    const int nvars = 1 + round % 8;
    const int levels = 1 + round % 3;
    const int64_t max_weight = round % 4 == 0 ? 1 : round % 4 == 1 ? 5 : round % 4 == 2 ? 100 : 1LL << 40;
    Instance in = small_formula::random_instance(rng, nvars, levels, max_weight);
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<LINT> best;
    const bool sat = small_formula::lex_optimum(in, best);
    IDManager ids;
    ids.top_id = nvars;
    RodozoWrapper w(ids);
    feed(w, in);
    testing::internal::CaptureStderr();
    const bool ok = w.solve();
    // The capture ends before the first ASSERT, whose early return would otherwise leave standard
    // error redirected.
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(ok, sat);
    ASSERT_EQ(w.has_solution(), sat);
    if (!sat) {
      ++unsat;
      EXPECT_TRUE(w.get_model().empty());
      continue;
    }
    // Counts the rounds where the first level has a non-zero optimum that a later level must not
    // make worse.
    multi += levels > 1 && best[0] > 0;
    const uint32_t a = assignment_of(w.get_model(), nvars);
    EXPECT_TRUE(small_formula::hard_ok(in, a));
    // Several assignments can share the optimum, so the cost vectors are compared and not the
    // assignments.
    EXPECT_EQ(small_formula::costs(in, a), best);
  }
  EXPECT_GT(unsat, 10);
  EXPECT_GT(multi, 30);
}

// The only progress line is "c SAT found", and only with -v.
TEST(RodozoWrapper, WithoutLevelsOneRunOverTheHardClausesDecides) {
  const struct {
    int verbosity;
    const char* err;  // a regular expression
  } rows[] = {{0, ""}, {1, "c SAT found, ts: [0-9.e+-]+\n"}};
  for (const auto& row : rows) {
    SCOPED_TRACE("verbosity " + std::to_string(row.verbosity));
    Instance in;
    in.nvars = 3;
    // Only one assignment of 1 to 3 fits: -1 makes 1 false, so the first clause needs 2, and the
    // last then needs 3.
    in.hard = {{1, 2}, {-1}, {-2, 3}};
    IDManager ids;
    ids.top_id = 4;  // one id the clauses never use
    EngineOptions options;
    options.verbosity = row.verbosity;
    RodozoWrapper w(ids, options);
    feed(w, in);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(w.solve());
    const std::string err = testing::internal::GetCapturedStderr();
    // regex_match must cover the whole text, so the empty pattern demands silence and the other
    // exactly one line.
    EXPECT_TRUE(std::regex_match(err, std::regex(row.err))) << err;
    EXPECT_FALSE(w.solve_stopped());
    ASSERT_TRUE(w.has_solution());
    const std::vector<LINT>& m = w.get_model();
    // Slot 0 plus ids 1 to 4: the unused id 4 has an entry too, but its value is left unchecked.
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[1], -1);
    EXPECT_EQ(m[2], 2);
    EXPECT_EQ(m[3], 3);
  }
}

TEST(RodozoWrapper, UnsatisfiableHardClausesLeaveNoSolution) {
  Instance in;
  in.nvars = 2;
  in.hard = {{1, 2}, {-1}, {-2}};
  in.levels = {{{1, {1}}, {3, {-2}}}, {{2, {2}}}};
  IDManager ids;
  ids.top_id = 2;
  RodozoWrapper w(ids);
  feed(w, in);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(w.solve());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(w.solve_stopped());  // decided: no solution, not interrupted
  EXPECT_FALSE(w.has_solution());
  EXPECT_TRUE(w.get_model().empty());
}

TEST(RodozoWrapperDeathTest, IdsBeyondThe32BitLiteralRangeEndTheRun) {
  const LINT too_large = LINT(1) << 31;  // would wrap to a negative 32-bit literal
  // EXPECT_EXIT runs its block in a child process, so the exit does not end the test program. The
  // value -2^31 itself fits a signed 32-bit integer; the message shows that the variable, 2^31, is
  // what gets refused.
  EXPECT_EXIT(
      {
        IDManager ids;
        RodozoWrapper w(ids);
        w.set_level_count(1);
        w.output_binary_weighted_clause(1, -too_large, 0, 1);
      },
      testing::ExitedWithCode(1), "Variable id 2147483648 does not fit");
  // kMaxVar is 2^30 - 1, the last id whose literal code 2 * v + 1 still fits: 2 * 1073741823 + 1 =
  // 2147483647.
  EXPECT_EXIT(
      {
        IDManager ids;
        RodozoWrapper w(ids);
        w.set_level_count(0);
        w.output_unary_clause(Rodozo::kMaxVar + 1);
      },
      testing::ExitedWithCode(1), "Variable id 1073741824 does not fit");
  EXPECT_EXIT(
      {
        IDManager ids;
        ids.top_id = uint64_t(1) << 32;  // narrowing alone would make it 0
        RodozoWrapper w(ids);
        w.set_level_count(0);
        w.output_unary_clause(1);
        w.solve();
      },
      testing::ExitedWithCode(1), "Variable id 4294967296 does not fit");
}

TEST(RodozoWrapperDeathTest, ASoftClauseBeyondTheLevelCountEndsTheRun) {
  // Levels count from 0, so with two set the third argument, 2, is one too far; 5 is the weight.
  EXPECT_EXIT(
      {
        IDManager ids;
        ids.top_id = 2;
        RodozoWrapper w(ids);
        w.set_level_count(2);
        w.output_binary_weighted_clause(1, 2, 2, 5);
      },
      testing::ExitedWithCode(1), "Soft clause of level 2 beyond the 2 levels set. Exiting.");
}

// A signal may ask for the model at any moment of solve. Whatever it finds must be a
// complete model of the hard clauses, never one half rebuilt.
struct SignalProbe {
  // Both pointers must be set before the timer starts, because the handler follows them unchecked.
  RodozoWrapper* wrapper = nullptr;
  const Instance* instance = nullptr;
  std::atomic<int> calls{0};
  std::atomic<int> with_model{0};
  std::atomic<int> bad{0};
};
// A signal handler receives only the signal number, so it reaches its data through this global.
SignalProbe probe;

void on_alarm(int) {
  // Enough samples: stop the timer, so slow builds (sanitizers) are not flooded.
  if (++probe.calls > 2000 || probe.with_model > 100) {
    struct itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    return;
  }
  if (!probe.wrapper->has_solution()) return;
  const std::vector<LINT>& m = probe.wrapper->get_model();
  const Instance& in = *probe.instance;
  // The loops below index m only while ok holds, so a wrong size stops the checks before a read
  // out of range.
  bool ok = m.size() == size_t(in.nvars) + 1 && m[0] == 0;
  for (int v = 1; ok && v <= in.nvars; ++v) ok = m[v] == v || m[v] == -v;
  for (size_t i = 0; ok && i < in.hard.size(); ++i) {
    bool sat = false;
    // A literal is true when its variable's entry equals it: -7 holds if m[7] is -7.
    for (int l : in.hard[i]) sat = sat || m[std::abs(l)] == l;
    ok = sat;
  }
  if (!ok) ++probe.bad;
  ++probe.with_model;
}

TEST(RodozoWrapper, ASignalDuringSolveSeesOnlyCompleteModels) {
  std::mt19937 rng(11);
  Instance in;
  in.nvars = 60;
  for (int i = 0; i < 120; ++i) {  // random 3-SAT at ratio 2: satisfiable, not trivially
    small_formula::Clause c;
    for (int j = 0; j < 3; ++j) {
      const int v = int(1 + rng() % in.nvars);  // two statements: a fixed order of draws
      c.push_back(rng() & 1 ? v : -v);
    }
    in.hard.push_back(c);
  }
  for (int k = 0; k < 4; ++k) {
    small_formula::Level soft;
    for (int i = 0; i < 60; ++i) {
      const int64_t weight = 1 + rng() % 7;
      soft.emplace_back(weight, small_formula::random_clause(rng, in.nvars, 2));
    }
    in.levels.push_back(soft);
  }
  IDManager ids;
  ids.top_id = in.nvars;
  RodozoWrapper w(ids);
  feed(w, in);
  probe.wrapper = &w;
  probe.instance = &in;
  struct sigaction action = {};
  action.sa_handler = on_alarm;
  sigemptyset(&action.sa_mask);
  // System calls that the alarm interrupts, such as writes of progress lines, are resumed where
  // possible instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  ASSERT_EQ(sigaction(SIGALRM, &action, nullptr), 0);
  struct itimerval timer = {{0, 500}, {0, 500}};
  setitimer(ITIMER_REAL, &timer, nullptr);
  testing::internal::CaptureStderr();
  const bool ok = w.solve();
  struct itimerval off = {};
  // The timer stops before the default action returns, since a late SIGALRM would then kill the
  // process, and before w and in go out of scope.
  setitimer(ITIMER_REAL, &off, nullptr);
  testing::internal::GetCapturedStderr();
  signal(SIGALRM, SIG_DFL);
  ASSERT_TRUE(ok);
  EXPECT_EQ(probe.bad.load(), 0);
  // Without a single sampled model, a bad count of zero would prove nothing.
  EXPECT_GT(probe.with_model.load(), 0) << "no signal arrived after the first level";
}

}  // namespace
