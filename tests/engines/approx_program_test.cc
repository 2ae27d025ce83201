// Modes "pm2", "pm2l" and "sat4j" and the approximation phase (-a 1, -a 2) through the
// zizuza2 program on generated documents: the same level costs as mode "msu1", solutions
// that cudf-check accepts, aspcud's optimum on single-version documents, and no file
// left in the working directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/cudf_gen.hh"
#include "support/cudf_oracle.hh"
#include "support/e2e.hh"
#include "support/run.hh"

using namespace cudf_oracle;

namespace {

// Criteria whose levels are unweighted (PM2 takes no other).
const char* const kCriteria[] = {"paranoid", "upgrade", "dist-upgrade"};

std::string join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

class ApproxProgram : public testing::Test {
protected:
  static void SetUpTestSuite() {
    setenv("CLASSPATH", "/usr/share/java/org.sat4j.core.jar:/usr/share/java/org.sat4j.pb.jar", 1);
    // pellix2 is found on PATH, beside zizuza2.
    const char* path = getenv("PATH");
    setenv("PATH", (std::string(Z2_BIN_DIR) + ":" + (path ? path : "")).c_str(), 1);
  }
  void SetUp() override {
    work = dir.path() + "/work";
    ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
  }
  RunResult run(const std::vector<std::string>& args, const std::string& problem) {
    std::vector<std::string> argv = {bin_path("zizuza2")};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(problem);
    RunResult r = run_program(argv, "", work);
    EXPECT_EQ(run_program({"ls", "-A", work}).out, "") << "files left in the working directory";
    return r;
  }
  // "" when the run's solution is accepted by cudf-check (or both runs agree there is
  // none), else what is wrong.
  std::string check_solution(const RunResult& r, const std::string& problem, bool* has) {
    Installation ours;
    *has = parse_solution_block(r.out, ours);
    if (!*has) return r.out.find("FAIL") != std::string::npos ? "" : "no solution block";
    CheckResult check = cudf_check(problem, dir.write("ours.sol", solution_text(ours)));
    return check.accepted ? "" : "cudf-check rejects: " + check.output;
  }
  TempDir dir;
  std::string work;
};

TEST_F(ApproxProgram, Pm2Pm2lAndSat4jMatchMsu1AndAspcud) {
  int compared = 0;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    cudf_gen::Options o;
    const std::string cudf = cudf_gen::generate(seed, o);
    const std::string problem = dir.write("problem.cudf", cudf);
    const Document doc = parse_document(cudf);
    for (const char* criteria : kCriteria) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " criteria " << criteria << "\n" << cudf);
      RunResult ref = run({"-m", "msu1", "-c", criteria}, problem);
      ASSERT_EQ(ref.exit_code, 0) << ref.err;
      // sat4j gets its most expensive runs on one criteria list only.
      std::vector<std::string> modes = {"pm2", "pm2l"};
      if (criteria == std::string("paranoid")) modes.push_back("sat4j");
      AspcudResult asp = run_aspcud(problem, criteria, dir.path());
      for (const std::string& mode : modes) {
        SCOPED_TRACE(mode);
        RunResult r = run({"-m", mode, "-c", criteria}, problem);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        // Only mode sat4j reports an unsatisfiable first level.
        const std::string expected = join(status_lines(ref.out));
        EXPECT_EQ(join(status_lines(r.out)),
                  expected.empty() && mode == "sat4j" ? "s UNSATISFIABLE\n" : expected);
        bool has = false;
        EXPECT_EQ(check_solution(r, problem, &has), "");
        if (!has || !asp.ran || asp.unsat || !single_version_document(doc)) continue;
        Installation ours;
        parse_solution_block(r.out, ours);
        EXPECT_EQ(describe(cost_vector(doc, ours, criteria)),
                  describe(cost_vector(doc, asp.solution, criteria)));
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 10);
}

// pellix2 enumerates these small levels completely within its time, so the approximated
// level gets exactly msu1's optimum; the levels after it get the cost of that model.
TEST_F(ApproxProgram, ApproximatedLevels) {
  int checked = 0;
  for (uint64_t seed = 20; seed < 26; ++seed) {
    const std::string cudf = cudf_gen::generate(seed);
    const std::string problem = dir.write("problem.cudf", cudf);
    for (const char* criteria : {"paranoid", "upgrade"}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " criteria " << criteria << "\n" << cudf);
      RunResult ref = run({"-c", criteria}, problem);
      ASSERT_EQ(ref.exit_code, 0);
      std::vector<std::string> exact = status_lines(ref.out);
      if (exact.empty()) continue;  // unsatisfiable request
      const size_t n = exact.size() / 2;
      for (size_t a : {1, 2}) {
        if (a > n) continue;
        RunResult r = run({"-c", criteria, "-a", std::to_string(a)}, problem);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::vector<std::string> lines = status_lines(r.out);
        ASSERT_EQ(lines.size(), 2 * n) << r.out;
        const size_t k = n - a;  // the approximated level
        for (size_t l = 0; l < n; ++l) {
          const char* status = l < k ? "s OPTIMUM FOUND" : l == k ? "s APPROX FOUND" : "s APPROX CALCULATED";
          EXPECT_EQ(lines[2 * l], status);
          if (l <= k) {
            EXPECT_EQ(lines[2 * l + 1], exact[2 * l + 1]) << "level " << l;
          } else {
            EXPECT_GE(std::atoll(lines[2 * l + 1].c_str() + 2), std::atoll(exact[2 * l + 1].c_str() + 2));
          }
        }
        bool has = false;
        EXPECT_EQ(check_solution(r, problem, &has), "");
        EXPECT_TRUE(has);
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 10);
}

TEST_F(ApproxProgram, WeightedLevelRefusedByPm2) {
  const std::string problem = dir.write("problem.cudf", cudf_gen::generate(3));
  RunResult r = run({"-m", "pm2", "-c", "-sum(solution,installedsize)"}, problem);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("Error! Currently the WPM2 algorithm is not supported.\n"), std::string::npos);
}

}  // namespace
