// OPB files of one constraint over hundreds of thousands of terms, answered by the test
// driver and, through the same calls in process, with a model that meets the constraint.
// The translator gives up the decision diagram and the sorters by their size and takes
// adders, or builds a diagram as deep as the constraint is long.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "pbtrans/pb_parser.hh"
#include "pbtrans/pb_solver.hh"
#include "support/run.hh"

using namespace pbt;

TEST(PbOpbLong, OneConstraintOfHundredsOfThousandsOfTermsIsAnswered) {
  struct Row {
    const char* name;
    int terms;
    std::function<Int(int)> weight;  // of term i, 0-based
    Int bound;
  };
  const Row rows[] = {
      // Weights 1..7 in turn: the bound is a quarter of their total. Diagram and sorters
      // outgrow their budgets; the adders leave a search that must not try the all-false
      // corner first.
      {"adders, weights 1..7, at least 100,000", 100000, [](int i) { return (Int)(i % 7 + 1); }, 100000},
      // Two of 300,000: a diagram of two nodes per level, 300,000 levels deep.
      {"diagram, 300,000 ones, at least two", 300000, [](int) { return (Int)1; }, 2},
  };
  TempDir dir;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string text;
    for (int i = 0; i < row.terms; i++) text += "+" + std::to_string(row.weight(i)) + " x" + std::to_string(i + 1) + " ";
    text += ">= " + std::to_string(row.bound) + ";\n";
    std::string path = dir.write("long.opb", text);

    RunResult r = run_program({bin_path("pb_opb_driver"), path});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "s SATISFIABLE\n");

    PbSolver s;
    testing::internal::CaptureStderr();  // the progress lines
    parse_PB_file(path.c_str(), s, true);
    Int result = s.solve(sc_Minimize);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, Int_MAX);  // no goal
    ASSERT_EQ(s.best_model.size(), row.terms);
    Int sum = 0;
    for (int i = 0; i < row.terms; i++) {
      Var v = s.existsVar(("x" + std::to_string(i + 1)).c_str());
      ASSERT_GE(v, 0);
      if (s.best_model[v]) sum += row.weight(i);
    }
    EXPECT_GE(sum, row.bound);
  }
}
