// The default mode on the real 64,000-package documents: the level optima printed equal
// the known optimum cost vectors, and cudf-check accepts the installation. SIGTERM at any
// moment of a real run's end prints the block once and whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cudf_oracle.hh"
#include "support/e2e.hh"
#include "support/run.hh"
#include "support/signal_sweep.hh"

using namespace cudf_oracle;

namespace {

struct Row {
  const char* document;
  const char* criteria;
  std::vector<std::string> optima;
};

TEST(Msu1RealDocuments, KnownOptimaAndAcceptedSolutions) {
  const Row rows[] = {
      {"install-gimp", "paranoid", {"0", "100"}},
      {"remove-perl-base", "paranoid", {"27", "27"}},
      {"sized-install-gimp", "paranoid-size", {"0", "5438851", "126"}},
  };
  TempDir dir;
  for (const Row& r : rows) {
    const std::string xz = std::string(Z2_SHARED_DIR) + "/bench/real/" + r.document + ".cudf.xz";
    RunResult unpacked = run_program({"xz", "-dc", xz});
    ASSERT_EQ(unpacked.exit_code, 0) << unpacked.err;
    const std::string problem = dir.write("problem.cudf", unpacked.out);
    RunResult run = run_program({bin_path("zizuza2"), "-v", "-v", "-c", r.criteria, problem});
    ASSERT_EQ(run.exit_code, 0) << r.document << ": " << run.err;
    EXPECT_EQ(level_costs(run.out), r.optima) << r.document;
    Installation ours;
    ASSERT_TRUE(parse_solution_block(run.out, ours)) << r.document;
    CheckResult check = cudf_check(problem, dir.write("ours.sol", solution_text(ours)));
    EXPECT_TRUE(check.accepted) << r.document << ": " << check.output;
  }
}

// The run as it was seen to break: its later levels print their status lines while the
// signal thread prints the first level's block.
TEST(SignalAcrossTheEndOfARealRun, EveryPrintedBlockIsWholeAndAccepted) {
  const struct {
    const char* mode;
    const char* criteria;
  } rows[] = {{"msu1", "trendy-size"}, {"bincb", "paranoid-size"}};
  TempDir dir;
  const std::string problem = decompress_real(dir, "sized-install-gimp");
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.mode) + " " + row.criteria);
    signal_sweep::Sweep sweep;
    sweep.argv = {bin_path("zizuza2"), "-m", row.mode, "-c", row.criteria, problem};
    sweep.problem = problem;
    sweep.dir = dir.path();
    sweep.runs = 24;
    EXPECT_EQ(signal_sweep::run(sweep), "");
  }
}

}  // namespace
