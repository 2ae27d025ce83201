// Mode "rodozo" through the zizuza2 program on generated documents: every solution passes
// cudf-check, its cost vector equals aspcud's optimum (where the two solvers define the
// criteria alike; elsewhere aspcud must be no better), and the output protocol holds: the
// solution is printed without -v, no status lines, and no progress lines without -v.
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

// Lines of standard output that belong to no solution block and are not comments.
std::string protocol_violations(const std::string& out) {
  std::string bad;
  bool in_block = false;
  for (const std::string& line : split_lines(out)) {
    if (line.rfind("# beginning of solution", 0) == 0) in_block = true;
    if (line.rfind("# end of solution", 0) == 0) in_block = false;
    if (!in_block && (line.rfind("s ", 0) == 0 || line.rfind("o ", 0) == 0 || line.rfind("c Min", 0) == 0 ||
                      line.rfind("c SAT", 0) == 0))
      bad += line + "\n";
  }
  return bad;
}

std::string check_document(const std::string& cudf, const std::string& criteria, const TempDir& dir) {
  const std::string problem = dir.write("problem.cudf", cudf);
  RunResult run = run_rodozo(problem, criteria);
  if (run.exit_code != 0) return "exit code " + std::to_string(run.exit_code) + ": " + run.err;
  const std::string bad = protocol_violations(run.out);
  if (!bad.empty()) return "unexpected lines on standard output:\n" + bad;
  AspcudResult asp = run_aspcud(problem, criteria, dir.path());
  if (!asp.ran) return "aspcud gave no answer: " + asp.output;
  Installation ours;
  if (!parse_solution_block(run.out, ours)) {
    if (asp.unsat) return run.out.find("FAIL") != std::string::npos ? "" : "no solution and no FAIL line";
    return "no solution, but aspcud found " + describe(asp.solution);
  }
  if (run.err.find("c SAT found") != std::string::npos || run.err.find("c Min unsat cost LB") != std::string::npos)
    return "progress lines without -v:\n" + run.err;
  const std::string sol = dir.write("ours.sol", solution_text(ours));
  CheckResult check = cudf_check(problem, sol);
  if (!check.accepted) return "cudf-check rejects " + describe(ours) + ": " + check.output;
  // aspcud's FAIL is not proof (it gives up on some satisfiable requests): an accepted
  // solution is the stronger evidence.
  if (asp.unsat) return "";
  // aspcud treats a conflict on a package's own name as a self-conflict even where another
  // package provides that name: such an answer is no solution, and proves nothing.
  const std::string asp_sol = dir.write("aspcud.sol", solution_text(asp.solution));
  if (!cudf_check(problem, asp_sol).accepted) return "";
  Document doc = parse_document(cudf);
  const std::vector<long long> mine = cost_vector(doc, ours, criteria);
  const std::vector<long long> theirs = cost_vector(doc, asp.solution, criteria);
  if (theirs < mine)
    return "aspcud's " + describe(asp.solution) + "costs " + describe(theirs) + "< ours " + describe(ours) + "at " +
           describe(mine);
  if (single_version_document(doc) && mine != theirs)
    return "costs differ on a single-version document: ours " + describe(mine) + "(" + describe(ours) +
           "), aspcud's " + describe(theirs) + "(" + describe(asp.solution) + ")";
  return "";
}

uint64_t sample_size(uint64_t fallback) { return env_sample_size("Z2_RODOZO_SAMPLES", fallback); }

void check_seeds(uint64_t first, uint64_t count, const cudf_gen::Options& options) {
  TempDir dir;
  check_generated(first, count, options, kProgramCriteria,
                  [&](const std::string& cudf, const char* criteria, uint64_t) {
                    return check_document(cudf, criteria, dir);
                  });
}

TEST(RodozoProgram, SingleVersionDocumentsMatchAspcud) {
  cudf_gen::Options o;
  check_seeds(1, sample_size(12), o);
}

// Several installed versions per name: aspcud counts versions, we count names, so only
// "aspcud is no better under our definition" holds.
TEST(RodozoProgram, MultiVersionDocumentsAreOptimal) {
  cudf_gen::Options o;
  o.self_conflict = 0.5;
  check_seeds(300000, sample_size(12) / 2, o);
}

// Larger universes: more cores per level, heavier weights through installedsize.
TEST(RodozoProgram, LargerDocumentsMatchAspcud) {
  cudf_gen::Options o;
  o.names = 8;
  o.max_versions = 5;
  o.features = 3;
  o.max_units = 30;
  check_seeds(400000, sample_size(12) / 2, o);
}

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
      if (found)
        EXPECT_EQ(describe(cost_vector(doc, a, criteria)), describe(cost_vector(doc, b, criteria))) << cudf;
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
  EXPECT_EQ(protocol_violations(run.out), "");
}

}  // namespace
