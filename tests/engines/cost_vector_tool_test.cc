// The benchmarks' cost tool: a cost vector per readable criteria text, a refusal (and no
// endless loop) for any other.
#include <gtest/gtest.h>

#include <string>

#include "support/run.hh"

namespace {

struct Row {
  const char* criteria;
  int exit_code;
  const char* out;  // standard output, exactly
};

TEST(CostVectorTool, ReadsCriteriaTextsOrRefusesThem) {
  TempDir dir;
  const std::string problem = dir.write(
      "p.cudf",
      "property: installedsize: int = [0]\n\npackage: a\nversion: 1\ninstalledsize: 7\n\n"
      "package: b\nversion: 1\ninstalled: true\n\nrequest: \ninstall: a\n");
  const std::string answer = dir.write(
      "z2.out",
      "# beginning of solution from zizuza2\npackage: a\nversion: 1\ninstalled: true\n\n"
      "# end of solution from zizuza2\n");
  const Row rows[] = {
      {"paranoid", 0, "1,2\n"},
      {"embedded", 0, "7,1\n"},
      {"-sum(solution,installedsize),+count(new)", 0, "7,-1\n"},
      {"trendy", 2, ""},
      {"", 2, ""},
      {"count(removed)", 2, ""},
      {"-count(removed", 2, ""},
      {"-frobnicate(solution)", 2, ""},
      {"-count(removed),", 2, ""},
      {"-count(removed);-count(new)", 2, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.criteria);
    RunResult r = run_program({bin_path("z2_cost_vector"), problem, answer, row.criteria});
    EXPECT_EQ(r.exit_code, row.exit_code);
    EXPECT_EQ(r.out, row.out);
    if (row.exit_code == 2) {
      EXPECT_EQ(r.err, std::string("z2_cost_vector: unreadable criteria text '") + row.criteria + "'\n");
    }
  }
  // A missing answer is FAIL, but only for a readable text.
  EXPECT_EQ(run_program({bin_path("z2_cost_vector"), problem, dir.path() + "/none", "paranoid"}).out, "FAIL\n");
  EXPECT_EQ(run_program({bin_path("z2_cost_vector"), problem, dir.path() + "/none", "trendy"}).exit_code, 2);
}

}  // namespace
