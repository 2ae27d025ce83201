// The exact modes through the zizuza2 program on generated documents: one row per mode
// (or modes run side by side on the same documents) and document family. Every solution
// passes cudf-check and costs no more than aspcud's optimum, and exactly that where the
// two solvers define the criteria alike; each mode keeps its output protocol: one
// "s OPTIMUM FOUND" / "o " pair per level (mode msu1's level costs, for the other
// core-guided modes), or, in mode rodozo, no status line and no progress line without -v.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "support/cudf_gen.hh"
#include "support/cudf_oracle.hh"
#include "support/e2e.hh"
#include "support/run.hh"

using namespace cudf_oracle;

namespace {

// What a mode prints besides the solution.
enum class Lines {
  kOnePairPerLevel,  // "s OPTIMUM FOUND" and "o COST" for every level, in level order
  kNone,             // no status line, and no progress line without -v
};

// When a run gets --calc-lb: alternating with the seed covers both starts of an algorithm.
enum class CalcLb { kNever, kOddSeeds, kEvenSeeds };

struct ModeRun {
  const char* name;               // for failure reports
  std::vector<std::string> args;  // before "-c CRITERIA"
  CalcLb calc_lb;
  Lines lines;
  bool costs_of_msu1;  // its "o " lines are those of a run in mode msu1
};

// The modes a row runs on every document, all judged by one aspcud answer, under each of
// the criteria lists.
struct Modes {
  const char* name;
  std::vector<ModeRun> runs;
  std::vector<const char*> criteria;
  const char* samples_variable;  // the environment variable that sets the sample size
  uint64_t samples;              // the sample size when it is not set
};

// Size criteria give weighted levels; paranoid is the unweighted control.
const std::vector<const char*> kWeightedCriteria = {"paranoid-size", "embedded", "slowlink", "trendy-size",
                                                    "paranoid"};

const std::vector<const char*> kAllCriteria(std::begin(kProgramCriteria), std::end(kProgramCriteria));

// The default mode (no -m), msu1, run with -v -v: its progress lines stand among the
// status lines.
const Modes kMsu1 = {"Msu1",
                     {{"msu1", {"-v", "-v"}, CalcLb::kNever, Lines::kOnePairPerLevel, false}},
                     kAllCriteria,
                     "Z2_ENGINE_SAMPLES",
                     6};
const Modes kMsu3BincBincb = {"Msu3BincBincb",
                              {{"msu3", {"-m", "msu3"}, CalcLb::kOddSeeds, Lines::kOnePairPerLevel, true},
                               {"binc", {"-m", "binc"}, CalcLb::kEvenSeeds, Lines::kOnePairPerLevel, true},
                               {"bincb", {"-m", "bincb"}, CalcLb::kOddSeeds, Lines::kOnePairPerLevel, true}},
                              kWeightedCriteria,
                              "Z2_MSU3_SAMPLES",
                              8};
const Modes kRodozo = {"Rodozo",
                       {{"rodozo", {"-m", "rodozo"}, CalcLb::kNever, Lines::kNone, false}},
                       kAllCriteria,
                       "Z2_RODOZO_SAMPLES",
                       12};

struct Family {
  const char* name;
  cudf_gen::Options options;
};

cudf_gen::Options without_provided_names(cudf_gen::Options o) {
  o.provide_package_names = false;
  return o;
}

cudf_gen::Options multi_version() {
  cudf_gen::Options o;
  o.self_conflict = 0.5;
  return o;
}

// More cores per level, more relaxation variables under one bound, heavier weights
// through installedsize.
cudf_gen::Options larger(cudf_gen::Options o) {
  o.names = 8;
  o.max_versions = 5;
  o.features = 3;
  o.max_units = 30;
  return o;
}

// Every version conflicts with its own name, so a name has one version at most; some
// features are provided under a real package's name.
const Family kSingleVersion = {"SingleVersion", cudf_gen::Options()};
const Family kSingleVersionNoProvidedNames = {"SingleVersionNoProvidedNames",
                                              without_provided_names(cudf_gen::Options())};
// Several installed versions per name: aspcud counts versions, we count names.
const Family kMultiVersion = {"MultiVersion", multi_version()};
const Family kLarger = {"Larger", larger(cudf_gen::Options())};
const Family kLargerNoProvidedNames = {"LargerNoProvidedNames", larger(without_provided_names(cudf_gen::Options()))};

struct Row {
  const Modes* modes;
  const Family* family;
  uint64_t first_seed;
  uint64_t share;  // the row checks samples / share documents
};

std::string name_of(const Row& row) { return std::string(row.modes->name) + "_" + row.family->name; }
void PrintTo(const Row& row, std::ostream* os) { *os << name_of(row); }
std::string row_name(const testing::TestParamInfo<Row>& info) { return name_of(info.param); }

const Row kRows[] = {
    // modes          family                          first seed  share
    {&kMsu1, &kSingleVersionNoProvidedNames, 7000, 1},
    {&kMsu1, &kSingleVersion, 8000, 2},
    {&kMsu1, &kMultiVersion, 17000, 2},
    {&kMsu1, &kLargerNoProvidedNames, 27000, 2},
    {&kMsu3BincBincb, &kSingleVersion, 1, 1},
    {&kMsu3BincBincb, &kMultiVersion, 500000, 2},
    {&kMsu3BincBincb, &kLarger, 600000, 2},
    {&kRodozo, &kSingleVersion, 1, 1},
    {&kRodozo, &kMultiVersion, 300000, 2},
    {&kRodozo, &kLarger, 400000, 2},
};

std::size_t criteria_count(const std::string& criteria) {
  std::string text = expand_criteria(criteria);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '('));
}

// A document, aspcud's answer and mode msu1's level costs for it, and the folder for
// solution files: what every run of the document is judged against.
struct Judged {
  const std::string& problem;
  const std::string& criteria;
  const Document& doc;
  const AspcudResult& asp;
  const std::string& msu1_costs;  // describe(level_costs) of mode msu1's run
  const TempDir& dir;
};

// A failure description, or "" when the run is right.
std::string check_run(const ModeRun& mode, bool calc_lb, const Judged& j) {
  std::vector<std::string> argv = {bin_path("zizuza2")};
  argv.insert(argv.end(), mode.args.begin(), mode.args.end());
  argv.insert(argv.end(), {"-c", j.criteria});
  if (calc_lb) argv.push_back("--calc-lb");
  argv.push_back(j.problem);
  const RunResult run = run_program(argv);
  if (run.exit_code != 0) return "exit code " + std::to_string(run.exit_code) + ": " + run.err;
  const std::vector<std::string> status = status_lines(run.out);
  if (mode.lines == Lines::kNone) {
    const std::string bad = status_and_progress_lines(run.out);
    if (!bad.empty()) return "unexpected lines on standard output:\n" + bad;
    if (run.err.find("c SAT found") != std::string::npos || run.err.find("c Min unsat cost LB") != std::string::npos)
      return "progress lines without -v:\n" + run.err;
  }
  if (mode.costs_of_msu1 && describe(level_costs(run.out)) != j.msu1_costs)
    return "level costs " + describe(level_costs(run.out)) + "differ from msu1's " + j.msu1_costs;
  Installation ours;
  if (!parse_solution_block(run.out, ours)) {
    if (!status.empty()) return "status lines without a solution:\n" + run.out;
    if (run.out.find("FAIL\nno solution (UNSAT)\n") == std::string::npos)
      return "no solution and no FAIL lines:\n" + run.out;
    return j.asp.unsat ? "" : "no solution, but aspcud found " + describe(j.asp.solution);
  }
  if (mode.lines == Lines::kOnePairPerLevel) {
    const std::size_t n = criteria_count(j.criteria);
    if (status.size() != 2 * n) return "expected " + std::to_string(n) + " levels:\n" + run.out;
    for (std::size_t i = 0; i < n; ++i)
      if (status[2 * i] != "s OPTIMUM FOUND" || status[2 * i + 1].rfind("o ", 0) != 0)
        return "malformed status lines:\n" + run.out;
  }
  const std::string sol = j.dir.write("ours.sol", solution_text(ours));
  CheckResult check = cudf_check(j.problem, sol);
  if (!check.accepted) return "cudf-check rejects " + describe(ours) + ": " + check.output;
  // aspcud's FAIL is no proof (it gives up on some satisfiable requests): an accepted
  // solution is the stronger evidence.
  if (j.asp.unsat) return "";
  const std::vector<long long> mine = cost_vector(j.doc, ours, j.criteria);
  const std::vector<long long> theirs = cost_vector(j.doc, j.asp.solution, j.criteria);
  std::string failure;
  if (theirs < mine)
    failure = "aspcud's " + describe(j.asp.solution) + "costs " + describe(theirs) + "< ours " + describe(ours) +
              "at " + describe(mine);
  else if (single_version_document(j.doc) && mine != theirs)
    failure = "costs differ on a single-version document: ours " + describe(mine) + "(" + describe(ours) +
              "), aspcud's " + describe(theirs) + "(" + describe(j.asp.solution) + ")";
  // aspcud treats a conflict on a package's own name as a self-conflict even where another
  // package provides that name: such an answer is no solution, and proves nothing.
  if (!failure.empty() && !cudf_check(j.problem, j.dir.write("aspcud.sol", solution_text(j.asp.solution))).accepted)
    return "";
  return failure;
}

std::string check_document(const Row& row, const std::string& cudf, const std::string& criteria, uint64_t seed,
                           const TempDir& dir) {
  const std::string problem = dir.write("problem.cudf", cudf);
  std::string msu1_costs;
  const std::vector<ModeRun>& runs = row.modes->runs;
  if (std::any_of(runs.begin(), runs.end(), [](const ModeRun& m) { return m.costs_of_msu1; })) {
    RunResult reference = run_zizuza2("msu1", criteria, problem);
    if (reference.exit_code != 0) return "msu1: exit code " + std::to_string(reference.exit_code);
    msu1_costs = describe(level_costs(reference.out));
  }
  AspcudResult asp = run_aspcud(problem, criteria, dir.path());
  if (!asp.ran) return "aspcud gave no answer: " + asp.output;
  const Document doc = parse_document(cudf);
  const Judged judged{problem, criteria, doc, asp, msu1_costs, dir};
  for (const ModeRun& mode : runs) {
    const bool calc_lb = mode.calc_lb == CalcLb::kOddSeeds    ? seed % 2 == 1
                         : mode.calc_lb == CalcLb::kEvenSeeds ? seed % 2 == 0
                                                              : false;
    const std::string failure = check_run(mode, calc_lb, judged);
    if (!failure.empty()) return std::string(mode.name) + (calc_lb ? " --calc-lb" : "") + ": " + failure;
  }
  return "";
}

class ProgramModes : public testing::TestWithParam<Row> {};

TEST_P(ProgramModes, SolutionsAreAcceptedAtAspcudsOptimum) {
  const Row& row = GetParam();
  const uint64_t count = env_sample_size(row.modes->samples_variable, row.modes->samples) / row.share;
  TempDir dir;
  check_generated(row.first_seed, count, row.family->options, row.modes->criteria,
                  [&](const std::string& cudf, const char* criteria, uint64_t seed) {
                    return check_document(row, cudf, criteria, seed, dir);
                  });
}

INSTANTIATE_TEST_SUITE_P(Generated, ProgramModes, testing::ValuesIn(kRows), row_name);

// Long upgrade cascades, every exact mode but sat4j on the same documents: conflicts there
// backjump over hundreds of decision levels, and the oracle's search goes back one level
// instead.
const Modes kCascadeModes = {"Cascade",
                             {{"msu1", {"-m", "msu1"}, CalcLb::kNever, Lines::kOnePairPerLevel, false},
                              {"msu3", {"-m", "msu3"}, CalcLb::kOddSeeds, Lines::kOnePairPerLevel, true},
                              {"binc", {"-m", "binc"}, CalcLb::kEvenSeeds, Lines::kOnePairPerLevel, true},
                              {"bincb", {"-m", "bincb"}, CalcLb::kOddSeeds, Lines::kOnePairPerLevel, true},
                              {"pm2", {"-m", "pm2"}, CalcLb::kNever, Lines::kOnePairPerLevel, true},
                              {"rodozo", {"-m", "rodozo"}, CalcLb::kNever, Lines::kNone, false}},
                             {"paranoid"},
                             "Z2_CASCADE_SAMPLES",
                             3};

TEST(ProgramModesCascade, LongUpgradeCascadesAreSolvedAtAspcudsOptimum) {
  const Family family = {"Cascade", cudf_gen::Options()};
  const Row row = {&kCascadeModes, &family, 1, 1};
  const uint64_t count = env_sample_size(kCascadeModes.samples_variable, kCascadeModes.samples);
  TempDir dir;
  for (uint64_t seed = 1; seed <= count; ++seed)
    EXPECT_EQ(check_document(row, cudf_gen::cascade(500, seed), "paranoid", seed, dir), "") << "seed " << seed;
}

}  // namespace
