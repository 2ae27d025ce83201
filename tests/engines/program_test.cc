// The default mode through the zizuza2 program: -v progress lines, --determ output, the
// CPU limit, an unsatisfiable request and a hand-made document's solution. (Generated
// documents, mode by mode: program_modes_test.cc.)
#include <gtest/gtest.h>

#include <sys/time.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/cudf_gen.hh"
#include "support/cudf_oracle.hh"
#include "support/e2e.hh"
#include "support/run.hh"

using namespace cudf_oracle;

namespace {

// Takes the same four sizes as larger() in program_modes_test.cc and leaves the other options at
// their defaults, so package names may also be provided as features.
std::string larger_document(uint64_t seed) {
  cudf_gen::Options o;
  o.names = 8;
  o.max_versions = 5;
  o.features = 3;
  o.max_units = 30;
  return cudf_gen::generate(seed, o);
}

// Walks standard output in order and pairs every "o " line with the last loop line before it, so
// the check depends on both kinds of line going to the same stream in the order they were printed.
TEST(Msu1Program, VerboseProgressEndsEveryLevelAtItsOptimum) {
  TempDir dir;
  // Counts "c current cost: " lines over all four seeds, so a level with several of them adds
  // several. The check after the loop needs at least one, or the "; core size: " expectation might
  // never have run.
  int levels_with_cores = 0;
  for (uint64_t seed = 31000; seed < 31004; ++seed) {
    const std::string problem = dir.write("p.cudf", larger_document(seed));
    RunResult run = run_program({bin_path("zizuza2"), "-v", "-c", "trendy-size", problem});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::string> lines = split_lines(run.out);
    // Holds the cost as text from the latest loop line. It is cleared after each "o " line, so a
    // level that prints no loop line of its own is compared with "" and fails instead of matching
    // the level before it.
    std::string last_loop;
    int optima = 0;
    for (const std::string& line : lines) {
      const std::string loop = "c solving loop finished; current cost: ";
      if (line.rfind(loop, 0) == 0) last_loop = line.substr(loop.size());
      if (line.rfind("c current cost: ", 0) == 0) {
        ++levels_with_cores;
        EXPECT_NE(line.find("; core size: "), std::string::npos) << line;
      }
      if (line.rfind("o ", 0) == 0) {
        ++optima;
        EXPECT_EQ(line.substr(2), last_loop) << run.out;
        last_loop.clear();
      }
    }
    // A document without a solution prints FAIL and need not reach every level; otherwise there is
    // one "o " line for each of the five levels of trendy-size.
    if (run.out.find("FAIL") == std::string::npos) {
      EXPECT_EQ(optima, 5) << run.out;
    }
    // Without -v none of these lines appear.
    RunResult quiet = run_program({bin_path("zizuza2"), "-c", "trendy-size", problem});
    EXPECT_EQ(quiet.out.find("c solving loop"), std::string::npos);
    EXPECT_EQ(quiet.out.find("c current cost"), std::string::npos);
  }
  EXPECT_GT(levels_with_cores, 0);
}

TEST(Msu1Program, DetermGivesIdenticalOutput) {
  TempDir dir;
  for (uint64_t seed : {41000, 41001, 41002}) {
    const std::string problem = dir.write("p.cudf", larger_document(seed));
    for (const char* criteria : {"upgrade", "paranoid-size"}) {
      // With -v the compared text includes the progress lines, so the two runs must agree on the
      // reported steps as well as on the final solution.
      std::vector<std::string> argv = {bin_path("zizuza2"), "--determ", "-v", "-c", criteria,
                                        problem};
      RunResult first = run_program(argv), second = run_program(argv);
      ASSERT_EQ(first.exit_code, 0) << first.err;
      EXPECT_EQ(first.out, second.out) << "seed " << seed << " " << criteria;
    }
  }
}

// Pigeons into fewer holes: each pigeon needs a slot, each hole takes one slot; hard for a
// SAT solver, so the first call of the first level runs until the CPU limit stops it.
std::string pigeonhole_document(int holes) {
  // There is one pigeon more than holes: 12 holes give 13 pigeons and 13 * 12 = 156 slot packages.
  // Slots 0x1 and 2x1 both provide hole1 and conflict with it, so they exclude each other, while
  // CUDF ignores a package's conflict with itself.
  std::string doc;
  for (int p = 0; p <= holes; ++p) {
    doc += "package: pigeon" + std::to_string(p) + "\nversion: 1\ndepends: ";
    // The parentheses around the right operand make it a std::string first; without them two
    // character pointers would be added, which does not compile.
    for (int h = 0; h < holes; ++h)
      doc += (h ? " | " : "") + ("slot" + std::to_string(p) + "x" + std::to_string(h));
    doc += "\n\n";
    for (int h = 0; h < holes; ++h)
      doc += "package: slot" + std::to_string(p) + "x" + std::to_string(h) +
             "\nversion: 1\nprovides: hole" + std::to_string(h) + "\nconflicts: hole" +
             std::to_string(h) + "\n\n";
  }
  doc += "request: \ninstall: ";
  for (int p = 0; p <= holes; ++p) doc += (p ? ", " : "") + ("pigeon" + std::to_string(p));
  return doc + "\n";
}

// Real time rather than this process's CPU time, since the solver runs as a separate program. Only
// the difference between two calls is used.
double wall_seconds() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return tv.tv_sec + tv.tv_usec / 1e6;
}

TEST(Msu1Program, TimeoutExactInterruptsTheLevel) {
  TempDir dir;
  const std::string problem = dir.write("php.cudf", pigeonhole_document(12));
  double t0 = wall_seconds();
  RunResult run = run_program({bin_path("zizuza2"), "--timeout-exact", "1", "--use-pellix-lib",
                               problem});
  double took = wall_seconds() - t0;
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("c interrupted!\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("s OPTIMUM FOUND"), std::string::npos) << run.out;
  // Stopped before any model: that proves nothing about the problem.
  EXPECT_NE(run.out.find("FAIL\ninterrupted before a solution was found\n"), std::string::npos) << run.out;
  // The request really is unsatisfiable, but the interrupted run has not proved it and so must not
  // say so.
  EXPECT_EQ(run.out.find("UNSAT"), std::string::npos) << run.out;
  EXPECT_LT(took, 30.0);
}

TEST(Msu1Program, UnsatisfiableRequestPrintsFail) {
  TempDir dir;
  const std::string problem = dir.write(
      "u.cudf",
      "package: a\nversion: 1\nconflicts: b\n\npackage: b\nversion: 1\n\n"
      "request: \ninstall: a, b\n");
  RunResult run = run_program({bin_path("zizuza2"), problem});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(status_lines(run.out), std::vector<std::string>{});
  EXPECT_NE(run.out.find("FAIL\nno solution (UNSAT)\n"), std::string::npos) << run.out;
}

TEST(Msu1Program, HandMadeDocumentSolution) {
  TempDir dir;
  const std::string problem = dir.write(
      "s.cudf",
      "package: a\nversion: 1\n\npackage: a\nversion: 2\ndepends: b\n\n"
      "package: b\nversion: 1\nconflicts: c\n\npackage: c\nversion: 1\ninstalled: true\n\n"
      "request: \ninstall: a\n");
  // Keeping c forbids b, so a 1 is the only choice that removes nothing; it changes a.
  RunResult run = run_program({bin_path("zizuza2"), "-v", "-v", problem});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Level one counts removals and level two changes. Taking a 2 would bring in b and push out c,
  // costing 1 at level one, which no gain at level two can make up for.
  EXPECT_EQ(status_lines(run.out),
            (std::vector<std::string>{"s OPTIMUM FOUND", "o 0", "s OPTIMUM FOUND", "o 1"}));
  Installation ours;
  ASSERT_TRUE(parse_solution_block(run.out, ours)) << run.out;
  EXPECT_EQ(ours, (Installation{{"a", 1}, {"c", 1}}));
}

}  // namespace
