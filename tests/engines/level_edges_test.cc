// The edges of the level loop, in every mode through the zizuza2 program: no criteria at
// all, every level left to an approximation that does not run, and hard clauses that
// cannot hold. No status line is printed for a problem without levels, and the solution
// printed is one cudf-check accepts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/cudf_oracle.hh"
#include "support/e2e.hh"
#include "support/run.hh"

using namespace cudf_oracle;

namespace {

const char* const kModes[] = {"binc", "bincb", "rodozo", "msu1", "msu3", "pm2", "pm2l", "sat4j"};

bool core_guided(const std::string& mode) { return mode != "rodozo" && mode != "sat4j"; }

// b=1 is installed but conflicts with nothing; c needs b=2, which conflicts with a.
const char* const kSatisfiable =
    "package: a\nversion: 1\ninstalled: true\ndepends: b\n\n"
    "package: b\nversion: 1\ninstalled: true\n\n"
    "package: b\nversion: 2\nconflicts: a\n\n"
    "package: c\nversion: 1\ndepends: b = 2\n\n"
    "request: test\ninstall: c\n";

// a conflicts with b: both cannot be installed.
const char* const kUnsatisfiable =
    "package: a\nversion: 1\nconflicts: b\n\n"
    "package: b\nversion: 1\ninstalled: true\n\n"
    "request: test\ninstall: a, b\n";

const std::string kBanner = "c ZidovoRaz (Hybrid Package Upgradability solver)\n\n";

class LevelEdges : public testing::Test {
protected:
  static void SetUpTestSuite() {
    setenv("CLASSPATH", "/usr/share/java/org.sat4j.core.jar:/usr/share/java/org.sat4j.pb.jar", 1);
  }
  // The run ended with 0 and printed a solution that cudf-check accepts.
  void expect_accepted(const std::string& problem, const RunResult& run) {
    ASSERT_EQ(run.exit_code, 0) << run.err;
    Installation ours;
    ASSERT_TRUE(parse_solution_block(run.out, ours)) << run.out;
    CheckResult check = cudf_check(problem, dir.write("ours.sol", solution_text(ours)));
    EXPECT_TRUE(check.accepted) << check.output;
  }
  TempDir dir;
};

TEST_F(LevelEdges, WithoutLevelsTheHardClausesAloneGiveAnAcceptedSolution) {
  const std::string problem = dir.write("p.cudf", kSatisfiable);
  const struct {
    const char* what;
    const char* criteria;
    std::vector<std::string> flags;
    bool core_guided_only;  // the flags reach only the core-guided modes' driver
  } rows[] = {
      {"no criteria", "", {}, false},
      {"no criteria, approximation asked for", "", {"-a", "1"}, false},
      {"no criteria, approximation skipped", "", {"-a", "1", "--use-pellix-lib"}, false},
      {"every level left to a skipped approximation", "paranoid", {"-a", "-1", "--use-pellix-lib"}, true},
  };
  for (const auto& r : rows)
    for (const char* mode : kModes) {
      if (r.core_guided_only && !core_guided(mode)) continue;
      SCOPED_TRACE(std::string(r.what) + ", mode " + mode);
      std::vector<std::string> flags = r.flags;
      flags.push_back("--determ");
      RunResult run = run_zizuza2(mode, r.criteria, problem, flags);
      EXPECT_EQ(status_lines(run.out), std::vector<std::string>()) << run.out;
      ASSERT_NO_FATAL_FAILURE(expect_accepted(problem, run));
    }
}

// The core-guided algorithm prints its progress lines under -v for a problem without
// criteria; the call that stands in for skipped levels is quiet.
TEST_F(LevelEdges, ProgressLinesOnlyForAProblemWithoutCriteria) {
  const std::string problem = dir.write("p.cudf", kSatisfiable);
  for (const char* mode : kModes) {
    if (!core_guided(mode)) continue;
    SCOPED_TRACE(mode);
    RunResult none = run_zizuza2(mode, "", problem, {"-v"});
    ASSERT_EQ(none.exit_code, 0) << none.err;
    EXPECT_NE(none.out.find("\nc solving loop finished; current cost: 0\n"), std::string::npos) << none.out;
    RunResult skipped = run_zizuza2(mode, "paranoid", problem, {"-v", "-a", "-1", "--use-pellix-lib"});
    ASSERT_EQ(skipped.exit_code, 0) << skipped.err;
    EXPECT_EQ(skipped.out.find("\nc "), std::string::npos) << skipped.out;
  }
}

// Hard clauses that cannot hold: no solution and exit code 0 in every mode; only sat4j,
// whose first level finds them so, prints a status line, and none without criteria.
TEST_F(LevelEdges, UnsatisfiableHardClausesPrintNoSolution) {
  const std::string problem = dir.write("p.cudf", kUnsatisfiable);
  const std::string none = "FAIL\nno solution (UNSAT)\n";
  for (const char* mode : kModes) {
    SCOPED_TRACE(mode);
    RunResult without = run_zizuza2(mode, "", problem);
    EXPECT_EQ(without.exit_code, 0) << without.err;
    EXPECT_EQ(without.out, kBanner + "# crit: \n" + none);
    RunResult with = run_zizuza2(mode, "paranoid", problem);
    EXPECT_EQ(with.exit_code, 0) << with.err;
    EXPECT_EQ(with.out, kBanner + "# crit: -COUNT(REMOVED),-COUNT(CHANGED)\n" +
                            (std::string(mode) == "sat4j" ? "s UNSATISFIABLE\n" : "") + none);
  }
}

}  // namespace
