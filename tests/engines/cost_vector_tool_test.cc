// The benchmarks' cost tool: a cost vector per readable criteria text, a refusal (and no
// endless loop) for any other; a refusal of every input it cannot take for what it says.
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

// Each bad input is refused with its message on standard error, exit code 1 and nothing
// on standard output.
TEST(CostVectorTool, RefusesProblemsAndSolutionsItCannotTakeForWhatTheySay) {
  TempDir dir;
  const std::string good =
      "preamble: \nproperty: installedsize: int = [0]\n\npackage: a\nversion: 1\ninstalledsize: 7\n\n"
      "package: b\nversion: 1\ninstalled: true\n\nrequest: \ninstall: a\n";
  const std::string block =
      "# beginning of solution from zizuza2\npackage: a\nversion: 1\ninstalled: true\n\n"
      "# end of solution from zizuza2\n";
  struct Row {
    const char* what;
    std::string problem;  // a file's text; "" for a path that does not exist, "/" for a directory
    std::string answer;
    std::string err;  // after "z2_cost_vector: ", with PATH for the problem's path
  };
  const Row rows[] = {
      {"missing problem", "", block, "cannot read the problem 'PATH': No such file or directory"},
      {"directory", "/", block, "cannot read the problem 'PATH': Is a directory"},
      {"a line without a key", good + "frobnicate\n", block,
       "the problem 'PATH' is no CUDF document: line 14: no 'key: value'"},
      {"a version that is no number", "package: a\nversion: one\n\nrequest: \n", block,
       "the problem 'PATH' is no CUDF document: line 2: version 'one' is not a positive integer"},
      {"a package without a version", "package: a\ninstalled: true\n\nrequest: \n", block,
       "the problem 'PATH' is no CUDF document: line 1: a package without a version"},
      {"installed neither true nor false", "package: a\nversion: 1\ninstalled: yes\n\nrequest: \n", block,
       "the problem 'PATH' is no CUDF document: line 3: installed 'yes' is neither true nor false"},
      {"no request", "package: a\nversion: 1\n", block, "the problem 'PATH' is no CUDF document: no request stanza"},
      {"binary bytes", std::string("package: a\0\x01\n", 13), block,
       "the problem 'PATH' is no CUDF document: line 1: a NUL byte"},
      {"a package the problem lacks", good,
       "# beginning of solution from zizuza2\npackage: a\nversion: 2\ninstalled: true\n\n"
       "# end of solution from zizuza2\n",
       "the solution installs a = 2, which the problem does not hold"},
      {"a name the problem lacks (CUDF form)", good, "package: zz\nversion: 1\ninstalled: true\n\n",
       "the solution installs zz = 1, which the problem does not hold"},
      {"a block without its end line", good,
       "# beginning of solution from zizuza2\npackage: a\nversion: 1\ninstalled: true\n\n",
       "the solution block has no end line"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string problem = dir.path() + "/absent.cudf";
    if (row.problem == "/") problem = dir.path();
    else if (!row.problem.empty()) problem = dir.write("p.cudf", row.problem);
    const std::string answer = dir.write("z2.out", row.answer);
    RunResult r = run_program({bin_path("z2_cost_vector"), problem, answer, "paranoid"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    std::string err = row.err;
    const size_t at = err.find("PATH");
    if (at != std::string::npos) err.replace(at, 4, problem);
    EXPECT_EQ(r.err, "z2_cost_vector: " + err + "\n");
  }
  // The good inputs of the rows are taken: the refusals come from the faults alone.
  const std::string problem = dir.write("p.cudf", good);
  EXPECT_EQ(run_program({bin_path("z2_cost_vector"), problem, dir.write("z2.out", block), "paranoid"}).out, "1,2\n");
  EXPECT_EQ(run_program({bin_path("z2_cost_vector"), problem, dir.write("z2.out", ""), "paranoid"}).out, "1,1\n");
}

}  // namespace
