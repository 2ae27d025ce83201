// Sizes of either sign, and criteria of either sign, through the zizuza2 program in every
// mode. Being in a criterion's set is a reward for a unit of negative size under "-" and
// for one of positive size under "+" (or any unit under "+" COUNT), also where no request
// reaches the unit; the answer must still be the optimum: cudf-check accepts it, it costs
// what aspcud's answer costs, and no level says anything but "s OPTIMUM FOUND". Modes pm2
// and pm2l take unweighted levels only and refuse the others.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/cudf_gen.hh"
#include "support/cudf_oracle.hh"
#include "support/e2e.hh"
#include "support/run.hh"

using namespace cudf_oracle;

namespace {

const std::vector<std::string> kWeightedModes = {"msu1", "msu3", "binc", "bincb", "rodozo", "sat4j"};
const std::vector<std::string> kUnweightedOnly = {"pm2", "pm2l"};

const std::string kPreamble =
    "preamble: \nproperty: installedsize: int = [0], recommends: vpkgformula = [true!]\n\n";

// a is requested; c, far below every other size, is not.
const std::string kRequestedAndReward = kPreamble +
    "package: a\nversion: 1\ninstalledsize: 10\n\n"
    "package: c\nversion: 1\ninstalledsize: -100\n\n"
    "request: \ninstall: a\n";

// One version of a name at a time. Installed: x (-5), z 1 (4), w 1 (0), d 2 (3). Not
// installed: a (10, requested), b (5), c (-100), y (-7, conflicts with b), z 2 (-3),
// w 2 (6), d 1 (-2), q 1 and q 2 (no size), r (recommends what nobody provides).
const std::string kMixed = kPreamble +
    "package: a\nversion: 1\ninstalledsize: 10\n\n"
    "package: b\nversion: 1\ninstalledsize: 5\n\n"
    "package: c\nversion: 1\ninstalledsize: -100\n\n"
    "package: x\nversion: 1\ninstalled: true\ninstalledsize: -5\n\n"
    "package: y\nversion: 1\ninstalledsize: -7\nconflicts: b\n\n"
    "package: z\nversion: 1\ninstalled: true\ninstalledsize: 4\nconflicts: z\n\n"
    "package: z\nversion: 2\ninstalledsize: -3\nconflicts: z\n\n"
    "package: w\nversion: 1\ninstalled: true\ninstalledsize: 0\nconflicts: w\n\n"
    "package: w\nversion: 2\ninstalledsize: 6\nconflicts: w\n\n"
    "package: d\nversion: 1\ninstalledsize: -2\nconflicts: d\n\n"
    "package: d\nversion: 2\ninstalled: true\ninstalledsize: 3\nconflicts: d\n\n"
    "package: q\nversion: 1\nconflicts: q\n\npackage: q\nversion: 2\nconflicts: q\n\n"
    "package: r\nversion: 1\nrecommends: nobody\n\n"
    "request: \ninstall: a\n";

bool weighted(const std::string& criteria) { return expand_criteria(criteria).find("sum(") != std::string::npos; }

class SignedSizes : public testing::Test {
protected:
  static void SetUpTestSuite() {
    setenv("CLASSPATH", "/usr/share/java/org.sat4j.core.jar:/usr/share/java/org.sat4j.pb.jar", 1);
  }

  // Runs every mode on the document under the criteria; "" when each answer is right.
  std::string check(const std::string& cudf, const std::string& criteria) {
    const std::string problem = dir.write("problem.cudf", cudf);
    AspcudResult asp = run_aspcud(problem, criteria, dir.path());
    if (!asp.ran) return "aspcud gave no answer: " + asp.output;
    const Document doc = parse_document(cudf);
    // aspcud answers FAIL on some satisfiable requests: there an answer that cudf-check
    // accepts is the stronger evidence, and "no solution (UNSAT)" cannot be judged.
    const std::string optimum = asp.unsat ? "" : describe(cost_vector(doc, asp.solution, criteria));
    std::vector<std::string> modes = kWeightedModes;
    modes.insert(modes.end(), kUnweightedOnly.begin(), kUnweightedOnly.end());
    for (const std::string& mode : modes) {
      const RunResult run = run_zizuza2(mode, criteria, problem);
      const std::string context = mode + ":\n" + run.out + run.err;
      Installation ours;
      const bool found = parse_solution_block(run.out, ours);
      if (asp.unsat && run.exit_code == 0 && run.out.find("FAIL\nno solution (UNSAT)\n") != std::string::npos)
        continue;
      if (weighted(criteria) && mode.rfind("pm2", 0) == 0) {
        if (run.exit_code != 1 || found) return "a weighted level not refused by " + context;
        continue;
      }
      if (run.exit_code != 0 || !found) return "no answer from " + context;
      for (const std::string& line : split_lines(run.out))
        if (line.rfind("s ", 0) == 0 && line != "s OPTIMUM FOUND") return "a level not proven by " + context;
      CheckResult accepted = cudf_check(problem, dir.write("ours.sol", solution_text(ours)));
      if (!accepted.accepted) return "cudf-check rejects the answer of " + context + accepted.output;
      const std::string cost = describe(cost_vector(doc, ours, criteria));
      if (!asp.unsat && cost != optimum)
        return mode + " installs " + describe(ours) + "at " + cost + ", aspcud " + describe(asp.solution) +
               "at " + optimum;
    }
    return "";
  }

  TempDir dir;
};

TEST_F(SignedSizes, EveryModeFindsTheRewardsOutsideTheRequest) {
  const struct {
    const std::string& cudf;
    const char* criteria;
  } rows[] = {
      {kRequestedAndReward, "paranoid-size"},
      {kRequestedAndReward, "-sum(solution,installedsize)"},
      {kRequestedAndReward, "+sum(solution,installedsize)"},
      {kMixed, "paranoid-size"},
      {kMixed, "embedded"},
      {kMixed, "slowlink"},
      {kMixed, "trendy-size"},
      {kMixed, "-sum(solution,installedsize)"},
      {kMixed, "+sum(solution,installedsize)"},
      {kMixed, "-sum(changed,installedsize)"},
      {kMixed, "+sum(changed,installedsize)"},
      {kMixed, "-sum(new,installedsize)"},
      {kMixed, "+sum(new,installedsize)"},
      {kMixed, "-sum(removed,installedsize)"},
      {kMixed, "+sum(removed,installedsize)"},
      {kMixed, "-sum(up,installedsize)"},
      {kMixed, "+sum(up,installedsize)"},
      {kMixed, "-sum(down,installedsize)"},
      {kMixed, "+sum(down,installedsize)"},
      {kMixed, "-count(removed),+sum(changed,installedsize),-sum(solution,installedsize)"},
      {kMixed, "+count(solution)"},
      {kMixed, "-count(changed),+count(changed)"},
      {kMixed, "+notuptodate(solution)"},
      {kMixed, "+unsat_recommends(solution)"},
  };
  for (const auto& row : rows) EXPECT_EQ(check(row.cudf, row.criteria), "") << row.criteria << "\n" << row.cudf;
}

// Generated documents whose sizes run from -4 to 4, one version of a name at a time.
TEST_F(SignedSizes, GeneratedDocumentsAreOptimalInEveryMode) {
  cudf_gen::Options o;
  o.provide_package_names = false;  // aspcud reads those provides differently
  o.min_size = -4;
  o.max_size = 4;
  const char* const lists[] = {"paranoid-size", "-sum(changed,installedsize),+sum(removed,installedsize)",
                               "+sum(solution,installedsize),-sum(new,installedsize)", "+count(solution)"};
  for (uint64_t seed = 41; seed < 41 + env_sample_size("Z2_ENGINE_SAMPLES", 4); ++seed) {
    const std::string cudf = cudf_gen::generate(seed, o);
    ASSERT_TRUE(single_version_document(parse_document(cudf))) << cudf;
    for (const char* criteria : lists) {
      const std::string failure = check(cudf, criteria);
      EXPECT_EQ(failure, "") << "seed " << seed << ", " << criteria << "\n" << cudf;
      if (!failure.empty()) return;
    }
  }
}

}  // namespace
