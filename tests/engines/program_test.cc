// The default mode through the zizuza2 program: on generated documents every solution
// passes cudf-check and costs what aspcud's optimum costs, one "s OPTIMUM FOUND" / "o "
// pair per criterion; -v progress lines, --determ output, the CPU limit and an
// unsatisfiable request.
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

std::size_t criteria_count(const std::string& criteria) {
  std::string text = expand_criteria(criteria);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '('));
}

// The status lines outside the solution block, in order.
std::vector<std::string> status_lines(const std::string& out) {
  std::vector<std::string> lines;
  for (const std::string& line : split_lines(out))
    if (line.rfind("s ", 0) == 0 || line.rfind("o ", 0) == 0) lines.push_back(line);
  return lines;
}

// exact: the optima must agree. aspcud identifies a feature provided under a real
// package's name and version with that package, and then misses solutions that cudf-check
// accepts, so exact agreement is asked only of documents without such provides.
std::string check_document(const std::string& cudf, const std::string& criteria,
                           const TempDir& dir, bool exact) {
  const std::string problem = dir.write("problem.cudf", cudf);
  // Two -v flags: the solution is printed right after solving.
  RunResult run = run_program({bin_path("zizuza2"), "-v", "-v", "-c", criteria, problem});
  if (run.exit_code != 0) return "exit code " + std::to_string(run.exit_code) + ": " + run.err;
  AspcudResult asp = run_aspcud(problem, criteria, dir.path());
  if (!asp.ran) return "aspcud gave no answer: " + asp.output;
  Installation ours;
  std::vector<std::string> status = status_lines(run.out);
  if (!parse_solution_block(run.out, ours)) {
    if (!status.empty()) return "status lines without a solution:\n" + run.out;
    if (run.out.find("FAIL\nno solution (UNSAT)\n") == std::string::npos)
      return "no solution and no FAIL lines:\n" + run.out;
    return asp.unsat ? "" : "no solution, but aspcud found " + describe(asp.solution);
  }
  // One pair per level, in level order.
  std::size_t n = criteria_count(criteria);
  if (status.size() != 2 * n) return "expected " + std::to_string(n) + " levels:\n" + run.out;
  for (std::size_t i = 0; i < n; ++i)
    if (status[2 * i] != "s OPTIMUM FOUND" || status[2 * i + 1].rfind("o ", 0) != 0)
      return "malformed status lines:\n" + run.out;
  const std::string sol = dir.write("ours.sol", solution_text(ours));
  CheckResult check = cudf_check(problem, sol);
  if (!check.accepted) return "cudf-check rejects " + describe(ours) + ": " + check.output;
  if (asp.unsat) return "";  // aspcud gives up on some satisfiable requests
  Document doc = parse_document(cudf);
  const std::vector<long long> mine = cost_vector(doc, ours, criteria);
  const std::vector<long long> theirs = cost_vector(doc, asp.solution, criteria);
  if (theirs < mine)
    return "aspcud's " + describe(asp.solution) + "costs " + describe(theirs) + "< ours " +
           describe(ours) + "at " + describe(mine);
  // Where both define the criteria alike, the optima must agree exactly.
  if (exact && single_version_document(doc) && mine != theirs)
    return "costs differ: ours " + describe(mine) + "(" + describe(ours) + "), aspcud's " +
           describe(theirs) + "(" + describe(asp.solution) + ")";
  return "";
}

uint64_t sample_size(uint64_t fallback) { return env_sample_size("Z2_ENGINE_SAMPLES", fallback); }

void check_seeds(uint64_t first, uint64_t count, const cudf_gen::Options& options) {
  TempDir dir;
  check_generated(first, count, options, kProgramCriteria,
                  [&](const std::string& cudf, const char* criteria, uint64_t) {
                    return check_document(cudf, criteria, dir, !options.provide_package_names);
                  });
}

TEST(Msu1Program, SingleVersionDocumentsMatchAspcud) {
  cudf_gen::Options o;
  o.provide_package_names = false;
  check_seeds(7000, sample_size(6), o);
}

TEST(Msu1Program, ProvidedPackageNamesAreNoWorseThanAspcud) {
  cudf_gen::Options o;
  check_seeds(8000, sample_size(6) / 2, o);
}

TEST(Msu1Program, MultiVersionDocumentsAreOptimal) {
  cudf_gen::Options o;
  o.self_conflict = 0.5;
  check_seeds(17000, sample_size(6) / 2, o);
}

TEST(Msu1Program, LargerDocumentsMatchAspcud) {
  cudf_gen::Options o;
  o.provide_package_names = false;
  o.names = 8;
  o.max_versions = 5;
  o.features = 3;
  o.max_units = 30;
  check_seeds(27000, sample_size(6) / 2, o);
}

std::string larger_document(uint64_t seed) {
  cudf_gen::Options o;
  o.names = 8;
  o.max_versions = 5;
  o.features = 3;
  o.max_units = 30;
  return cudf_gen::generate(seed, o);
}

TEST(Msu1Program, VerboseProgressEndsEveryLevelAtItsOptimum) {
  TempDir dir;
  int levels_with_cores = 0;
  for (uint64_t seed = 31000; seed < 31004; ++seed) {
    const std::string problem = dir.write("p.cudf", larger_document(seed));
    RunResult run = run_program({bin_path("zizuza2"), "-v", "-c", "trendy-size", problem});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::string> lines = split_lines(run.out);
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
  std::string doc;
  for (int p = 0; p <= holes; ++p) {
    doc += "package: pigeon" + std::to_string(p) + "\nversion: 1\ndepends: ";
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
  EXPECT_EQ(status_lines(run.out),
            (std::vector<std::string>{"s OPTIMUM FOUND", "o 0", "s OPTIMUM FOUND", "o 1"}));
  Installation ours;
  ASSERT_TRUE(parse_solution_block(run.out, ours)) << run.out;
  EXPECT_EQ(ours, (Installation{{"a", 1}, {"c", 1}}));
}

}  // namespace
