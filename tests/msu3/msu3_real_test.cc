// Modes msu3, binc and bincb on the real 64,000-package documents: the solutions pass
// cudf-check and reach the optima that aspcud found (bench/real/README.md).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cudf_oracle.hh"
#include "support/run.hh"

using namespace cudf_oracle;

namespace {

// Runs the solver on real documents in several modes and judges each answer twice: cudf-check must
// accept it, and its cost vector must equal the recorded optimum. The unpacked document goes into
// the test's TempDir, and the solver, the checker and the cost computation all read that one copy.
std::string decompress(const TempDir& dir, const std::string& name) {
  const std::string path = std::string(Z2_SHARED_DIR) + "/bench/real/" + name + ".cudf.xz";
  RunResult xz = run_program({"xz", "-dc", path});
  EXPECT_EQ(xz.exit_code, 0) << path;
  return dir.write(name + ".cudf", xz.out);
}

// Turns a cost vector into text for comparison, so {0, 2} becomes "0 2 " and a failure shows both
// vectors in full.
std::string describe(const std::vector<long long>& v) {
  std::string out;
  for (long long x : v) out += std::to_string(x) + " ";
  return out;
}

// optimum lists the expected costs in the order cost_vector returns them for criteria.
struct RealCase {
  const char* document;
  const char* criteria;
  const char* mode;
  bool calc_lb;
  std::vector<long long> optimum;
};

TEST(Msu3RealDocuments, ReachTheKnownOptima) {
  const RealCase cases[] = {
      {"install-mta-swap", "paranoid", "msu3", false, {0, 2}},
      {"install-mta-swap", "paranoid", "binc", true, {0, 2}},
      {"install-mta-swap", "paranoid", "bincb", false, {0, 2}},
      {"remove-perl-base", "paranoid", "binc", false, {27, 27}},
  };
  TempDir dir;
  std::string loaded, problem;
  for (const RealCase& c : cases) {
    SCOPED_TRACE(std::string(c.document) + " " + c.mode + (c.calc_lb ? " --calc-lb" : ""));
    // Only the last document is remembered, so rows sharing one should stay adjacent: these four
    // rows unpack twice.
    if (loaded != c.document) problem = decompress(dir, loaded = c.document);
    std::vector<std::string> argv = {bin_path("zizuza2"), "-m", c.mode, "-c", c.criteria};
    if (c.calc_lb) argv.push_back("--calc-lb");
    argv.push_back(problem);
    RunResult run = run_program(argv);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    Installation ours;
    ASSERT_TRUE(parse_solution_block(run.out, ours)) << run.out.substr(0, 2000);
    const std::string sol = dir.write("ours.sol", solution_text(ours));
    CheckResult check = cudf_check(problem, sol);
    EXPECT_TRUE(check.accepted) << check.output;
    const Document doc = parse_document(read_file(problem));
    // The cost is recomputed from the document and the parsed solution, not taken from figures the
    // solver prints.
    EXPECT_EQ(describe(cost_vector(doc, ours, c.criteria)), describe(c.optimum));
  }
}

}  // namespace
