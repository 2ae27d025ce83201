// Mode "rodozo" through the zizuza2 program: the level optima of mode msu1 on generated
// documents, a solution printed without -v, with no status lines, where the levels cost
// nothing, and a signal before every level is proven, which says which levels are not.
// (Generated documents against aspcud, mode by mode: program_modes_test.cc in
// tests/engines.)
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

// SIGTERM once the first level is proven, while the pigeonhole level after it looks for
// its first core: the answer says "c interrupted!" and gives, for each level not proven,
// "s APPROX CALCULATED" with the cost of the installation printed, which cudf-check
// accepts; no level claims an optimum.
TEST(RodozoProgram, ASignalBeforeEveryLevelIsProvenSaysWhichLevelsAreNot) {
  const char* const rows[] = {"-count(removed),-sum(solution,installedsize)",
                              "-count(removed),-sum(solution,installedsize),-count(new)"};
  TempDir dir;
  const std::string cudf = cudf_gen::pigeonhole(11, [](int i) { return uint64_t(1000 + 37 * i); });
  const std::string problem = dir.write("doc.cudf", cudf);
  const Document doc = parse_document(cudf);
  for (const char* criteria : rows) {
    SCOPED_TRACE(criteria);
    const std::string script =
        "\"$0\" -m rodozo -v -c \"$1\" doc.cudf > out 2> err &\n"
        "pid=$!; i=0\n"
        "until grep -q '^c SAT found' err; do i=$((i+1)); [ $i -gt 600 ] && break; sleep 0.05; done\n"
        "sleep 0.2; kill -TERM $pid; wait $pid\n";
    const RunResult r = run_program({"/bin/sh", "-c", script, bin_path("zizuza2"), criteria}, "", dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string out = read_file(dir.path() + "/out");
    Installation solution;
    ASSERT_TRUE(parse_solution_block(out, solution)) << out;
    const std::vector<long long> costs = cost_vector(doc, solution, criteria);
    // Every level after the first, in order, with its cost under the printed model.
    std::vector<std::string> expected = {"c interrupted!"};
    for (size_t level = 1; level < costs.size(); ++level) {
      expected.push_back("s APPROX CALCULATED");
      expected.push_back("o " + std::to_string(costs[level]));
    }
    std::vector<std::string> printed;
    for (const std::string& line : split_lines(out))
      if (line.compare(0, 2, "c ") == 0 && line != "c ZidovoRaz (Hybrid Package Upgradability solver)")
        printed.push_back(line);
      else if (line.compare(0, 2, "s ") == 0 || line.compare(0, 2, "o ") == 0)
        printed.push_back(line);
    EXPECT_EQ(describe(printed), describe(expected)) << out;
    const CheckResult check = cudf_check(problem, dir.write("solution.cudf", solution_text(solution)));
    EXPECT_TRUE(check.accepted) << check.output;
  }
}

}  // namespace
