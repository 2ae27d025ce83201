// Mode "rodozo" through the zizuza2 program: the level optima of mode msu1 on generated
// documents, and a solution printed without -v, with no status lines, where the levels
// cost nothing. (Generated documents against aspcud, mode by mode: program_modes_test.cc
// in tests/engines.)
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/cudf_gen.hh"
#include "support/cudf_oracle.hh"
#include "support/e2e.hh"
#include "support/run.hh"

using namespace cudf_oracle;

namespace {

RunResult run_rodozo(const std::string& problem, const std::string& criteria) {
  return run_zizuza2("rodozo", criteria, problem);
}

uint64_t sample_size(uint64_t fallback) { return env_sample_size("Z2_RODOZO_SAMPLES", fallback); }

// The default engine solves the same formula: both must reach the same optimum at every
// level. Skipped while the program has no msu1 back end (it reports no level then).
TEST(RodozoProgram, LevelOptimaEqualMsu1s) {
  TempDir dir;
  cudf_gen::Options o;
  o.self_conflict = 0.5;
  for (uint64_t seed = 500000; seed < 500000 + sample_size(12) / 2; ++seed) {
    const std::string cudf = cudf_gen::generate(seed, o);
    const std::string problem = dir.write("problem.cudf", cudf);
    const Document doc = parse_document(cudf);
    for (const char* criteria : kProgramCriteria) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", criteria " + criteria);
      RunResult ours = run_rodozo(problem, criteria);
      RunResult msu1 = run_program({bin_path("zizuza2"), "-m", "msu1", "-v", "-v", "-c", criteria, problem});
      ASSERT_EQ(ours.exit_code, 0) << ours.err;
      ASSERT_EQ(msu1.exit_code, 0) << msu1.err;
      Installation a, b;
      const bool found = parse_solution_block(ours.out, a);
      if (found && msu1.out.find("s OPTIMUM FOUND") == std::string::npos)
        GTEST_SKIP() << "the program reports no msu1 level";
      ASSERT_EQ(found, parse_solution_block(msu1.out, b)) << cudf;
      if (found) {
        EXPECT_EQ(describe(cost_vector(doc, a, criteria)), describe(cost_vector(doc, b, criteria))) << cudf;
      }
    }
  }
}

TEST(RodozoProgram, NoCriteriaLevelsStillPrintAModel) {
  // An empty user criteria list is not accepted; a request alone with "paranoid" on a
  // document where nothing is installed gives zero-cost levels: the solution is printed
  // without -v.
  TempDir dir;
  const std::string problem = dir.write(
      "p.cudf", "package: a\nversion: 1\n\npackage: b\nversion: 1\ndepends: a\n\nrequest: \ninstall: b\n");
  RunResult run = run_rodozo(problem, "paranoid");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  Installation ours;
  ASSERT_TRUE(parse_solution_block(run.out, ours)) << run.out;
  EXPECT_EQ(ours, (Installation{{"a", 1}, {"b", 1}}));
  EXPECT_EQ(status_and_progress_lines(run.out), "");
}

}  // namespace
