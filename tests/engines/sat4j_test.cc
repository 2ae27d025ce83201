// The sat4j driver: the OPB files it writes, the model lines it accepts, its level loop
// against brute force with the real sat4j, and its reactions to answers that a stand-in
// "java" gives (unproved models, no answer, unsatisfiable, unreadable models, no time).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/driver_fixture.hh"
#include "engines/bmo_sat4j.hh"
#include "support/run.hh"
#include "support/stand_in.hh"

namespace {

using small_formula::Formula;

const char* const kSat4jClasspath =
    "/usr/share/java/org.sat4j.core.jar:/usr/share/java/org.sat4j.pb.jar";

// The driver's inputs in mode "sat4j"; owns the clause objects.
struct Sat4jInputs : Inputs {
  explicit Sat4jInputs(const Formula& p) : Inputs(p) { options.mode = EngineMode::sat4j; }
  ~Sat4jInputs() {
    for (MSClause* c : hard) delete c;
    for (MSClauses& level : soft)
      for (MSClause* c : level) delete c;
  }
};

// The working directory and PATH changed for the body, with sat4j's jars on CLASSPATH.
class Sat4jScoped : public Scoped {
public:
  Sat4jScoped(const std::string& dir, const std::string& path_prefix) : Scoped(dir, path_prefix) {
    setenv("CLASSPATH", kSat4jClasspath, 1);
  }
};

TEST(Sat4jFiles, LevelFilesCarryEarlierLevelsAsEqualities) {
  Formula p;
  p.nvars = 3;
  p.hard = {{1, -2}};
  p.levels = {{{2, {1}}, {1, {2}}}, {}, {{5, {-1, 3}}}};
  Sat4jInputs in(p);
  BMOSat4j driver(in.ids, in.hard, in.soft, in.weights, in.options);
  TempDir dir;
  std::string path = dir.path() + "/f.opb";
  std::vector<char> cpath(path.begin(), path.end());
  cpath.push_back('\0');

  driver.dump_formula(0, cpath.data());
  EXPECT_EQ(read_file(path),
            "* #variable= 5 #constraint= 3\n"
            "min: +2 x4 +1 x5 ;\n"
            "+1 x1 -1 x2 >= 0 ;\n"
            "+1 x1 +1 x4 >= 1 ;\n"
            "+1 x2 +1 x5 >= 1 ;\n");
  driver.level_results[0] = 1;
  // A level without soft clauses: no objective, and no equality for it later.
  driver.dump_formula(1, cpath.data());
  EXPECT_EQ(read_file(path),
            "* #variable= 5 #constraint= 4\n"
            "+2 x4 +1 x5 = 1 ;\n"
            "+1 x1 -1 x2 >= 0 ;\n"
            "+1 x1 +1 x4 >= 1 ;\n"
            "+1 x2 +1 x5 >= 1 ;\n");
  driver.level_results[1] = 0;
  driver.dump_formula(2, cpath.data());
  EXPECT_EQ(read_file(path),
            "* #variable= 6 #constraint= 5\n"
            "min: +5 x6 ;\n"
            "+2 x4 +1 x5 = 1 ;\n"
            "+1 x1 -1 x2 >= 0 ;\n"
            "+1 x1 +1 x4 >= 1 ;\n"
            "+1 x2 +1 x5 >= 1 ;\n"
            "-1 x1 +1 x3 +1 x6 >= 0 ;\n");
}

TEST(Sat4jFiles, ModelLines) {
  Formula p;
  p.nvars = 3;
  p.levels = {{{1, {1}}, {1, {2}}}};  // blocking variables 4 and 5 once the file is written
  Sat4jInputs in(p);
  BMOSat4j driver(in.ids, in.hard, in.soft, in.weights, in.options);
  TempDir dir;
  std::string path = dir.path() + "/f.opb";
  driver.dump_formula(0, &path[0]);
  struct Case {
    const char* line;
    bool ok;
    std::vector<uint32_t> codes;
  } cases[] = {
      {"x1 -x2 +x3 ", true, {2, 5, 6}},  // sat4j's trailing blank
      {"x1 -x2 +x3", true, {2, 5, 6}},
      {"-x1 x4 -x5 ", true, {3}},        // blocking variables are not part of the model
      {"", true, {}},
      {"x1 x6", false, {}},              // above every variable written
      {"x1  x2", false, {}},             // two blanks
      {" x1", false, {}},
      {"x1 y2", false, {}},
      {"x", false, {}},
      {"x0", false, {}},
      {"--x1", false, {}},
      {"x1x", false, {}},
      {"x4294967298", false, {}},        // not a 32-bit number (would wrap to 2)
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> codes;
    EXPECT_EQ(driver.parse_sat4j_model(c.line, codes), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(codes, c.codes) << c.line;
    }
  }
}

TEST(Sat4jSolve, RealSat4jReachesTheLexicographicOptimum) {
  std::mt19937 rng(77);
  TempDir dir;
  Sat4jScoped scope(dir.path(), "");
  int solved = 0;
  for (int round = 0; round < 6; ++round) {
    Formula p;
    p.nvars = 4 + rng() % 4;
    auto clause = [&](int len) { return random_clause(rng, p.nvars, len); };
    for (int i = 0; i < 2 + static_cast<int>(rng() % 4); ++i) p.hard.push_back(clause(2 + rng() % 2));
    for (int l = 0; l < 3; ++l) {
      p.levels.emplace_back();
      for (int i = 0; i < static_cast<int>(rng() % 5); ++i) {
        const small_formula::Clause c = clause(1 + rng() % 2);  // drawn before its weight
        p.levels.back().emplace_back(round % 2 ? LINT(1) : LINT(1 + rng() % 7), c);
      }
    }
    std::vector<LINT> expected;  // stays empty when the hard clauses fail
    small_formula::lex_optimum(p, expected);
    Sat4jInputs in(p);
    BMOSat4j driver(in.ids, in.hard, in.soft, in.weights, in.options);
    testing::internal::CaptureStdout();
    bool ok = driver.solve();
    std::string out = testing::internal::GetCapturedStdout();
    SCOPED_TRACE(out);
    std::string want;
    if (expected.empty()) {
      want = "s UNSATISFIABLE\n";
    } else {
      ++solved;
      for (LINT c : expected) want += "s OPTIMUM FOUND\no " + std::to_string(c) + "\n";
      // The model the wrapper gets holds the hard clauses at these costs.
      const std::vector<bool>* bits = driver.published_model();
      ASSERT_NE(bits, nullptr);
      for (MSClause* c : in.hard) EXPECT_TRUE(BMOSat4j::clause_satisfied(*c, *bits));
    }
    EXPECT_EQ(out, want);
    EXPECT_EQ(ok, !expected.empty());
    EXPECT_EQ(dir_listing(dir.path()), "") << "temporary files left behind";
  }
  EXPECT_GE(solved, 3);
}

// A stand-in for java: answer n of the run comes from file ans<n>; it saves its
// arguments (args<n>) and input file (in<n>.opb), counts its runs (count), and sleeps
// sleep<n> seconds when that file exists. Asked to stop (SIGTERM), it gives its answer
// and ends, as sat4j does.
class FakeSat4j : public testing::Test {
protected:
  void SetUp() override {
    tools.add("java",
              "n=$(cat $d/count 2>/dev/null || echo 0); n=$((n+1)); echo $n > $d/count\n"
              "echo \"$@\" > $d/args$n\n"
              "for last; do :; done\n"
              "cp \"$last\" $d/in$n.opb\n"
              "trap \"cat $d/ans$n 2>/dev/null; exit 143\" TERM\n"
              "[ -f $d/sleep$n ] && sleep $(cat $d/sleep$n)\n"
              "cat $d/ans$n 2>/dev/null\n"
              "exit 0\n");
    // x1..x3; level 0 wants x1 (w 3) and x2 (w 1); levels 1 and 2 want -x1 and x3.
    p.nvars = 3;
    p.hard = {{-1, -2}};
    p.levels = {{{3, {1}}, {1, {2}}}, {{2, {-1}}}, {{4, {3}}}};
  }
  // status: the driver's status at the end.
  std::string run(Formula& problem, bool* ok = nullptr, float timeout = 0, uint8_t* status = nullptr) {
    Sat4jScoped scope(tools.work(), tools.bin() + ":");
    Sat4jInputs in(problem);
    in.options.timeout_exact = timeout;
    BMOSat4j driver(in.ids, in.hard, in.soft, in.weights, in.options);
    testing::internal::CaptureStdout();
    bool r = driver.solve();
    if (ok) *ok = r;
    if (status) *status = driver.status.load();
    EXPECT_EQ(dir_listing(tools.work()), "") << "temporary files left behind";
    return testing::internal::GetCapturedStdout();
  }
  int runs() { return std::atoi(tools.read("count").c_str()); }
  // Forgets the runs of the last case and gives the next one its answers and sleeps.
  void answer(const std::vector<std::string>& answers, const std::vector<std::string>& sleeps = {}) {
    tools.remove("count");
    for (int i = 1; i <= 3; ++i) {
      tools.remove("ans" + std::to_string(i));
      tools.remove("sleep" + std::to_string(i));
    }
    for (size_t i = 0; i < answers.size(); ++i) tools.write("ans" + std::to_string(i + 1), answers[i]);
    for (size_t i = 0; i < sleeps.size(); ++i)
      if (!sleeps[i].empty()) tools.write("sleep" + std::to_string(i + 1), sleeps[i]);
  }
  StandIns tools;
  Formula p;
};

TEST_F(FakeSat4j, UnprovedModelIsAnApproximationThatFixesItsLevel) {
  tools.write("ans1", "c time out\no 1\ns SATISFIABLE\nv x1 -x2 -x3 x4 -x5 \n");
  tools.write("ans2", "s OPTIMUM FOUND\nv x1 -x2 -x3 \n");
  tools.write("ans3", "s OPTIMUM FOUND\nv x1 -x2 x3 \n");
  bool ok = false;
  EXPECT_EQ(run(p, &ok), "s APPROX CALCULATED\no 1\ns OPTIMUM FOUND\no 2\ns OPTIMUM FOUND\no 0\n");
  EXPECT_TRUE(ok);
  EXPECT_EQ(runs(), 3);
  // The cost of the unproved model is what the next file holds level 0 to.
  EXPECT_NE(tools.read("in2.opb").find("+3 x4 +1 x5 = 1 ;\n"), std::string::npos);
  EXPECT_EQ(tools.read("args1").rfind(
                "-server -Xms2000m -Xmx2000m org.sat4j.pb.LanceurPseudo2007 EclipseP2 2147483647 sat4jpb_in_", 0),
            0u);
}

TEST_F(FakeSat4j, MissingAnswersAndUnsatisfiableLevels) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    float timeout;
    const char* out;
    bool ok;
  } cases[] = {
      {"unsatisfiable first", {"s UNSATISFIABLE\n"}, 0, "s UNSATISFIABLE\n", false},
      // Level 0's model (x2 alone) costs 3; under it level 1 costs 0 and level 2 costs 4.
      {"no answer later in the time limit", {"s OPTIMUM FOUND\nv -x1 x2 -x3 \n", "s UNKNOWN\n"}, 100,
       "s OPTIMUM FOUND\no 3\ns APPROX CALCULATED\no 0\ns APPROX CALCULATED\no 4\n", true},
      {"unsatisfiable later", {"s OPTIMUM FOUND\nv -x1 x2 -x3 \n", "s UNSATISFIABLE\n"}, 0,
       "s OPTIMUM FOUND\no 3\ns APPROX CALCULATED\no 4\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer(c.answers);
    bool ok = !c.ok;
    EXPECT_EQ(run(p, &ok, c.timeout), c.out);
    EXPECT_EQ(ok, c.ok);
  }
}

// Leading levels without soft clauses ask only whether the hard clauses hold: they are
// answered without sat4j, and the lines are those of one sat4j run per level.
TEST_F(FakeSat4j, LeadingEmptyLevelsNeedNoSat4jRun) {
  Formula empty_first = p;
  empty_first.levels[0].clear();  // then -x1 (w 2), x3 (w 4)
  Formula two_empty = empty_first;
  two_empty.levels[1].clear();
  Formula empty_second = p;
  empty_second.levels[1].clear();
  Formula unsatisfiable = empty_first;
  unsatisfiable.hard = {{1}, {-1, 2}, {-2}};
  const char* const all_zero = "s OPTIMUM FOUND\no 0\ns OPTIMUM FOUND\no 0\ns OPTIMUM FOUND\no 0\n";
  struct Case {
    const char* name;
    Formula* problem;
    std::vector<std::string> answers;
    float timeout;
    const char* out;
    int runs;
    const char* first_objective;  // of the first file sat4j gets; "" for none
  } cases[] = {
      {"empty level first", &empty_first,
       {"s OPTIMUM FOUND\nv -x1 x2 -x3 -x4 \n", "s OPTIMUM FOUND\nv -x1 x2 x3 -x5 \n"}, 0, all_zero, 2,
       "min: +2 x4 ;"},
      {"two empty levels", &two_empty, {"s OPTIMUM FOUND\nv x1 -x2 x3 -x4 \n"}, 0, all_zero, 1, "min: +4 x4 ;"},
      {"hard clauses unsatisfiable", &unsatisfiable, {}, 0, "s UNSATISFIABLE\n", 0, nullptr},
      // An empty level after one with soft clauses has that level's equality to meet.
      {"empty level later", &empty_second,
       {"s OPTIMUM FOUND\nv x1 -x2 -x3 \n", "s SATISFIABLE\nv x1 -x2 -x3 \n", "s OPTIMUM FOUND\nv x1 -x2 x3 \n"},
       0, "s OPTIMUM FOUND\no 1\ns OPTIMUM FOUND\no 0\ns OPTIMUM FOUND\no 0\n", 3, "min: +3 x4 +1 x5 ;"},
      // With a time limit every level runs in sat4j.
      {"time limit", &empty_first,
       {"s SATISFIABLE\nv x1 -x2 -x3 \n", "s OPTIMUM FOUND\nv -x1 x2 -x3 -x4 \n",
        "s OPTIMUM FOUND\nv -x1 x2 x3 \n"},
       100, all_zero, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer(c.answers);
    bool ok = false;
    EXPECT_EQ(run(*c.problem, &ok, c.timeout), c.out);
    EXPECT_EQ(ok, c.runs > 0);
    EXPECT_EQ(runs(), c.runs);
    if (c.first_objective == nullptr) continue;
    const std::string first = tools.read("in1.opb");
    if (*c.first_objective) {
      EXPECT_NE(first.find(std::string("\n") + c.first_objective + "\n"), std::string::npos) << first;
    } else {
      EXPECT_EQ(first.find("min:"), std::string::npos) << first;
    }
  }
}

void solve_to_the_end(const StandIns& tools, Formula& p, float timeout) {
  Sat4jScoped scope(tools.work(), tools.bin() + ":");
  Sat4jInputs in(p);
  in.options.timeout_exact = timeout;
  BMOSat4j driver(in.ids, in.hard, in.soft, in.weights, in.options);
  driver.solve();
}

// A run that gives no answer, or none in time at the first level, over hard clauses that
// hold, is a failure of the tool: exit code 1 and a message, never a claim that the
// problem has no solution.
TEST_F(FakeSat4j, NoAnswerEndsTheRun) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    float timeout;
    const char* message;
  } cases[] = {
      {"gave up without a limit", {"s UNKNOWN\n"}, 0, "sat4j gave up without an answer. Exiting.\n"},
      {"nothing in the time limit", {"s UNKNOWN\n"}, 100,
       "sat4j found no solution within the time limit. Exiting.\n"},
      {"no status line", {"Error: Could not find or load main class\n"}, 0,
       "gave no answer, exit code 0: Error: Could not find or load main class. Exiting.\n"},
      {"no status line later", {"s OPTIMUM FOUND\nv -x1 x2 -x3 \n", ""}, 0, "gave no answer, exit code 0. Exiting.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer(c.answers);
    EXPECT_EXIT(solve_to_the_end(tools, p, c.timeout), testing::ExitedWithCode(1), c.message);
    EXPECT_EQ(dir_listing(tools.work()), "") << "temporary files left behind";
  }
}

// sat4j may give up on a problem without a solution; before that is called a failure,
// the hard clauses are decided in the process, and unsatisfiable ones are the answer
// (with satisfiable ones the run still ends, as NoAnswerEndsTheRun shows).
TEST_F(FakeSat4j, NoAnswerOnUnsatisfiableHardClausesIsUnsatisfiable) {
  p.hard = {{1}, {-1, 2}, {-2}};  // level 0 keeps its soft clauses
  Formula empty_first = p;
  empty_first.levels[0].clear();
  Formula no_levels = p;
  no_levels.levels.clear();
  const char* const exception =
      "Exception in thread \"main\" java.lang.NullPointerException: Cannot invoke "
      "\"java.math.BigInteger.add(java.math.BigInteger)\" because \"this.objectiveValue\" is null\n";
  struct Case {
    const char* name;
    Formula* problem;
    const char* answer;
    float timeout;
    const char* out;
  } cases[] = {
      {"gave up without a limit", &p, "c optimizing\ns UNKNOWN\n", 0, "s UNSATISFIABLE\n"},
      {"gave up in the time limit", &p, "s UNKNOWN\n", 100, "s UNSATISFIABLE\n"},
      {"no status line", &p, exception, 0, "s UNSATISFIABLE\n"},
      {"nothing at all in the time limit", &p, "", 100, "s UNSATISFIABLE\n"},
      // With a time limit even a first level without soft clauses goes to sat4j.
      {"first level without soft clauses", &empty_first, "s UNKNOWN\n", 100, "s UNSATISFIABLE\n"},
      {"no levels", &no_levels, "s UNKNOWN\n", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tools.remove("count");
    tools.write("ans1", c.answer);
    bool ok = true;
    EXPECT_EQ(run(*c.problem, &ok, c.timeout), c.out);
    EXPECT_FALSE(ok);
    EXPECT_EQ(runs(), 1);
  }
}

TEST_F(FakeSat4j, EmptyHardClauseIsUnsatisfiableWithoutRunningJava) {
  p.hard.push_back({});
  bool ok = true;
  EXPECT_EQ(run(p, &ok), "s UNSATISFIABLE\n");
  EXPECT_FALSE(ok);
  EXPECT_EQ(runs(), 0);
}

TEST_F(FakeSat4j, BudgetRunsOutDuringALevel) {
  // One second in all; the first run takes longer, so its model (still used) is the last.
  tools.write("ans1", "s OPTIMUM FOUND\nv x1 -x2 -x3 \n");
  tools.write("sleep1", "1.2");
  EXPECT_EQ(run(p, nullptr, 1.0f),
            "s OPTIMUM FOUND\no 1\ns APPROX CALCULATED\no 2\ns APPROX CALCULATED\no 4\n");
  EXPECT_EQ(runs(), 1);
  // The remaining whole seconds go to sat4j before the file.
  EXPECT_NE(tools.read("args1").find(" EclipseP2 1 sat4jpb_in_"), std::string::npos);
}

// The time limit used up before any level is solved (before the first run, or by a run
// that went on past it and was stopped) leaves the status undecided, which the run
// reports as interrupted; after a solved level the rest is approximated. A stopped run's
// answer, given as it stops, counts.
TEST_F(FakeSat4j, TimeLimitUsedUpOrOverrun) {
  const char* const stopped = "sat4j did not end within the time limit and was stopped\n";
  Formula no_levels = p;
  no_levels.levels.clear();
  struct Case {
    const char* name;
    Formula* problem;
    std::vector<std::string> answers, sleeps;
    float timeout;
    const char* out;
    uint8_t status;
    int runs;
    bool stopped;
  } cases[] = {
      {"no time for the first level", &p, {}, {}, 1e-9f,
       "c no time left; not running sat4j.pb\ns OPTIMUM NOT FOUND\n", MS_UNDEF, 0, false},
      {"no time without levels", &no_levels, {}, {}, 1e-9f, "c no time left; not running sat4j.pb\n", MS_UNDEF, 0,
       false},
      {"the first run never ends", &p, {""}, {"100000"}, 1, "s OPTIMUM NOT FOUND\n", MS_UNDEF, 1, true},
      {"a model given as it stops", &p, {"s SATISFIABLE\nv x1 -x2 -x3 \n"}, {"100000"}, 1,
       "s APPROX CALCULATED\no 1\ns APPROX CALCULATED\no 2\ns APPROX CALCULATED\no 4\n", MS_TRUE, 1, true},
      {"the second run never ends", &p, {"s OPTIMUM FOUND\nv x1 -x2 -x3 \n", ""}, {"", "100000"}, 3,
       "s OPTIMUM FOUND\no 1\ns APPROX CALCULATED\no 2\ns APPROX CALCULATED\no 4\n", MS_TRUE, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer(c.answers, c.sleeps);
    bool ok = c.status != MS_TRUE;
    uint8_t status = 0xff;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(*c.problem, &ok, c.timeout, &status), c.out);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, c.status == MS_TRUE);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(runs(), c.runs);
    EXPECT_EQ(err.find(stopped) != std::string::npos, c.stopped) << err;
  }
}

// Without criteria one run over the hard clauses gives the model, with no status line.
TEST_F(FakeSat4j, NoLevelsOneRunNoStatusLine) {
  p.levels.clear();
  tools.write("ans1", "s SATISFIABLE\nv x1 -x2 -x3 \n");
  bool ok = false;
  EXPECT_EQ(run(p, &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(runs(), 1);
  EXPECT_EQ(tools.read("in1.opb"), "* #variable= 3 #constraint= 1\n-1 x1 -1 x2 >= -1 ;\n");
  tools.remove("count");
  tools.write("ans1", "s UNSATISFIABLE\n");
  EXPECT_EQ(run(p, &ok), "");
  EXPECT_FALSE(ok);
}

void solve_with_bad_model(const StandIns& tools, Formula& p) {
  Sat4jScoped scope(tools.work(), tools.bin() + ":");
  Sat4jInputs in(p);
  BMOSat4j driver(in.ids, in.hard, in.soft, in.weights, in.options);
  driver.solve();
}

TEST_F(FakeSat4j, UnreadableModelEndsTheRun) {
  for (const char* line : {"v x1 x99 \n", "v x1  x2\n", "v y1\n"}) {
    tools.write("ans1", std::string("s OPTIMUM FOUND\n") + line);
    tools.remove("count");
    EXPECT_EXIT(solve_with_bad_model(tools, p), testing::ExitedWithCode(1),
                "fatal error: the model given by sat4jpb was not parsed successfully\n");
    EXPECT_EQ(dir_listing(tools.work()), "") << "temporary files left behind";
  }
}

}  // namespace
