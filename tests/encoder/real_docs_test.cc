// The real 64,000-package documents: the encoding runs through (the slice follows tens of
// thousands of dependencies recursively), and a model of its hard clauses, printed as
// the solution, is an installation that cudf-check accepts.
#include <gtest/gtest.h>

#include "document_run.hh"
#include "support/cudf_oracle.hh"
#include "support/run.hh"

TEST(RealDocuments, HardClausesGiveAnInstallationThatCudfCheckAccepts) {
  struct Row {
    const char* name;
    const char* criteria;
  } rows[] = {{"install-gimp", "trendy-size"}, {"remove-perl-base", "paranoid"}};
  TempDir dir;
  for (const Row& row : rows) {
    RunResult xz = run_program({"xz", "-dc", std::string(Z2_SHARED_DIR) + "/bench/real/" + row.name + ".cudf.xz"});
    ASSERT_EQ(xz.exit_code, 0) << xz.err;
    RunSettings s{row.criteria, true};
    s.hard_only = true;
    auto run = run_document(xz.out, s);
    ASSERT_EQ(run->parse_result, 0) << row.name;
    EXPECT_GT(run->encoder().needed_count, 100u) << row.name;
    cudf_oracle::Installation sol;
    ASSERT_TRUE(cudf_oracle::parse_solution_block(run->out.str(), sol)) << row.name;
    std::string problem = dir.write("problem.cudf", xz.out);
    auto check = cudf_oracle::cudf_check(problem, dir.write("sol.cudf", cudf_oracle::solution_text(sol)));
    EXPECT_TRUE(check.accepted) << row.name << ": " << check.output;
  }
}
