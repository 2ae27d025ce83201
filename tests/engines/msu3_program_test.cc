// Modes "msu3", "binc" and "bincb" through the zizuza2 program on generated documents with
// sizes: every solution passes cudf-check, the level costs printed ("o " lines) equal those
// of mode "msu1", and the cost vector equals aspcud's optimum where the two solvers define
// the criteria alike (elsewhere aspcud must be no better).
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/cudf_gen.hh"
#include "support/cudf_oracle.hh"
#include "support/e2e.hh"
#include "support/run.hh"

using namespace cudf_oracle;

namespace {

// Size criteria give weighted levels; paranoid is the unweighted control.
const char* const kCriteria[] = {"paranoid-size", "embedded", "slowlink", "trendy-size",
                                 "paranoid"};

struct ModeRun {
  const char* mode;
  bool calc_lb;
};

RunResult run_mode(const ModeRun& m, const std::string& problem, const std::string& criteria) {
  if (m.calc_lb) return run_zizuza2(m.mode, criteria, problem, {"--calc-lb"});
  return run_zizuza2(m.mode, criteria, problem);
}

std::string check_document(const std::string& cudf, const std::string& criteria,
                           const std::vector<ModeRun>& modes, const TempDir& dir) {
  const std::string problem = dir.write("problem.cudf", cudf);
  RunResult reference = run_mode({"msu1", false}, problem, criteria);
  if (reference.exit_code != 0) return "msu1: exit code " + std::to_string(reference.exit_code);
  const std::string expected_costs = describe(level_costs(reference.out));
  AspcudResult asp = run_aspcud(problem, criteria, dir.path());
  if (!asp.ran) return "aspcud gave no answer: " + asp.output;
  const Document doc = parse_document(cudf);
  for (const ModeRun& m : modes) {
    const std::string name = std::string(m.mode) + (m.calc_lb ? " --calc-lb" : "");
    RunResult run = run_mode(m, problem, criteria);
    if (run.exit_code != 0)
      return name + ": exit code " + std::to_string(run.exit_code) + ": " + run.err;
    if (describe(level_costs(run.out)) != expected_costs)
      return name + ": level costs " + describe(level_costs(run.out)) + "differ from msu1's " +
             expected_costs;
    Installation ours;
    if (!parse_solution_block(run.out, ours)) {
      if (asp.unsat && run.out.find("FAIL") != std::string::npos) continue;
      return name + ": no solution, but aspcud found " + describe(asp.solution);
    }
    const std::string sol = dir.write("ours.sol", solution_text(ours));
    CheckResult check = cudf_check(problem, sol);
    if (!check.accepted)
      return name + ": cudf-check rejects " + describe(ours) + ": " + check.output;
    // aspcud's FAIL is no proof: an accepted solution is the stronger evidence.
    if (asp.unsat) continue;
    const std::vector<long long> mine = cost_vector(doc, ours, criteria);
    const std::vector<long long> theirs = cost_vector(doc, asp.solution, criteria);
    if (theirs < mine)
      return name + ": aspcud's " + describe(asp.solution) + "costs " + describe(theirs) +
             "< ours " + describe(ours) + "at " + describe(mine);
    if (single_version_document(doc) && mine != theirs)
      return name + ": costs differ on a single-version document: ours " + describe(mine) +
             ", aspcud's " + describe(theirs);
  }
  return "";
}

uint64_t sample_size(uint64_t fallback) { return env_sample_size("Z2_MSU3_SAMPLES", fallback); }

// --calc-lb alternates with the seed, so both starts of each algorithm are covered.
void check_seeds(uint64_t first, uint64_t count, const cudf_gen::Options& options) {
  TempDir dir;
  check_generated(first, count, options, kCriteria,
                  [&](const std::string& cudf, const char* criteria, uint64_t seed) {
                    const bool lb = seed % 2;
                    const std::vector<ModeRun> modes = {{"msu3", lb}, {"binc", !lb}, {"bincb", lb}};
                    return check_document(cudf, criteria, modes, dir);
                  });
}

TEST(Msu3Program, SingleVersionDocumentsMatchMsu1AndAspcud) {
  cudf_gen::Options o;
  check_seeds(1, sample_size(8), o);
}

// Several installed versions per name: aspcud counts versions, we count names, so only
// "aspcud is no better under our definition" holds.
TEST(Msu3Program, MultiVersionDocumentsMatchMsu1) {
  cudf_gen::Options o;
  o.self_conflict = 0.5;
  check_seeds(500000, sample_size(8) / 2, o);
}

// Larger universes: more cores per level, more relaxation variables under one bound.
TEST(Msu3Program, LargerDocumentsMatchMsu1AndAspcud) {
  cudf_gen::Options o;
  o.names = 8;
  o.max_versions = 5;
  o.features = 3;
  o.max_units = 30;
  check_seeds(600000, sample_size(8) / 2, o);
}

}  // namespace
