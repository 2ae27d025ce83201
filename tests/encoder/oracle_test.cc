// End-to-end checks of the encoder on generated documents: the exact optimum of the
// recorded formula must be a solution that cudf-check accepts, its cost vector must equal
// the formula's level costs, and no solution of aspcud that cudf-check accepts may be
// better under our definition of the criteria, for every built-in criteria list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "document_run.hh"
#include "support/cudf_gen.hh"
#include "support/cudf_oracle.hh"
#include "support/e2e.hh"
#include "support/run.hh"

using namespace cudf_oracle;

namespace {

const std::vector<const char*> kCriteria = {"paranoid", "paranoid-size", "embedded", "trendy-size",
                                            "dist-upgrade", "upgrade", "slowlink",
                                            "-count(new),+count(up)", "+count(removed),-sum(changed,installedsize)",
                                            "+count(new),-unsat_recommends(solution),+count(changed)"};

// Sums over every package set with either sign, for sizes of both signs and 0: being in a
// set is then a reward for some units, also for units that no request reaches; and the
// "+" criteria whose rewards are not sizes.
const std::vector<const char*> kSignedSizeCriteria = {
    "paranoid-size", "embedded", "slowlink", "trendy-size",
    "-sum(solution,installedsize),+sum(changed,installedsize)",
    "+sum(solution,installedsize),-sum(new,installedsize)",
    "-sum(changed,installedsize),+sum(removed,installedsize)",
    "-sum(removed,installedsize),+sum(new,installedsize)",
    "-sum(up,installedsize),+sum(down,installedsize)",
    "+sum(up,installedsize),-sum(down,installedsize)",
    "+count(solution),-sum(solution,installedsize)",
    "+notuptodate(solution),-count(changed)",
    "+unsat_recommends(solution),-count(changed)"};

int aspcud_beaten = 0;

bool has_plus(const std::string& criteria) { return expand_criteria(criteria).find('+') != std::string::npos; }

// Checks one document under one criteria list; returns a failure description or "".
std::string check_document(const std::string& cudf, const std::string& criteria, const TempDir& dir,
                           uint64_t seed, bool negative_sizes) {
  RunSettings settings;
  settings.criteria = criteria;
  settings.optimise = true;
  auto run = run_document(cudf, settings);
  if (run->parse_result != 0) return "the document did not parse";
  std::string problem = dir.write("problem.cudf", cudf);
  AspcudResult asp = run_aspcud(problem, criteria, dir.path());
  if (!asp.ran) return "aspcud gave no answer: " + asp.output;
  Installation ours;
  bool found = parse_solution_block(run->out.str(), ours);
  if (found) {
    std::string sol = dir.write("ours.sol", solution_text(ours));
    CheckResult check = cudf_check(problem, sol);
    if (!check.accepted) return "cudf-check rejects " + describe(ours) + ": " + check.output;
  }
  // aspcud is an oracle, not ground truth: it may answer FAIL, or a solution that
  // cudf-check accepts but that is not optimal under our definitions; there a solution of
  // ours that cudf-check accepts is the stronger evidence, and ours may be strictly better.
  const bool upgrade = cudf.find("\nupgrade: ") != std::string::npos;
  if (asp.unsat) {
    // Keep flags on features and upgrades are read more strictly by aspcud than by
    // cudf-check: a solution that cudf-check accepts is the stronger evidence.
    if (found) {
      ++aspcud_beaten;
      std::cout << "note: seed " << seed << ": aspcud finds no solution under " << criteria << ", cudf-check accepts ours"
                << (upgrade ? " (upgrade request)" : "") << "\n";
    }
    return "";
  }
  // aspcud's answer counts only where cudf-check accepts it: it does not always treat a
  // conflict with a name that another installed package provides as cudf-check does.
  CheckResult theirs_check = cudf_check(problem, dir.write("aspcud-checked.sol", solution_text(asp.solution)));
  if (!theirs_check.accepted) return "";
  if (!found) return "no solution, but aspcud found " + describe(asp.solution);
  Document doc = parse_document(cudf);
  std::vector<long long> mine = cost_vector(doc, ours, criteria);
  std::vector<long long> theirs = cost_vector(doc, asp.solution, criteria);
  if (!has_plus(criteria) && !negative_sizes) {
    // With "-" terms only and no negative size, the formula's level costs are the
    // criteria's measures (a negative size is a reward: the level's cost counts it when
    // the unit is not in the set, which shifts the cost by a constant).
    std::vector<long long> levels(run->wrapper.result.costs.begin(), run->wrapper.result.costs.end());
    if (levels != mine) return "level costs " + describe(levels) + "differ from the measured " + describe(mine);
  }
  if (theirs < mine)
    return "aspcud's " + describe(asp.solution) + "costs " + describe(theirs) + "< ours " + describe(ours) +
           "at " + describe(mine);
  if (mine < theirs) {
    // Ours is valid and strictly better under our definitions. aspcud defines some
    // criteria differently (it counts removals and not-up-to-date packages per version,
    // and aligns sources its own way), so this is reported, not failed.
    ++aspcud_beaten;
    std::cout << "note: seed " << seed << ": ours " << describe(mine) << "beats aspcud's " << describe(theirs) << "under " << criteria
              << (single_version_document(doc) ? " on a single-version document" : "") << "\n";
  }
  return "";
}

void check_seeds(uint64_t first, uint64_t count, const cudf_gen::Options& options,
                 const std::vector<const char*>& lists = kCriteria) {
  TempDir dir;
  aspcud_beaten = 0;
  for (uint64_t seed = first; seed < first + count; ++seed) {
    std::string cudf = cudf_gen::generate(seed, options);
    for (const char* criteria : lists) {
      std::string failure = check_document(cudf, criteria, dir, seed, options.min_size < 0);
      EXPECT_EQ(failure, "") << "seed " << seed << ", criteria " << criteria << "\n" << cudf;
      if (!failure.empty()) return;
    }
  }
  std::cout << "documents " << count << ", runs " << count * lists.size()
            << ", runs where aspcud's answer was beaten: " << aspcud_beaten << std::endl;
}

uint64_t sample_size(uint64_t fallback) {
  const char* n = std::getenv("Z2_ENCODER_SAMPLES");
  return n ? std::strtoull(n, nullptr, 10) : fallback;
}

uint64_t first_seed() {
  const char* n = std::getenv("Z2_ENCODER_FIRST_SEED");
  return n ? std::strtoull(n, nullptr, 10) : 1;
}

}  // namespace

// Every version conflicts with its own name: at most one version per name.
TEST(EncoderOracle, SingleVersionDocumentsAreOptimal) {
  cudf_gen::Options o;
  check_seeds(first_seed(), sample_size(14), o);
}

// Several versions of a name may be installed together.
TEST(EncoderOracle, MultiVersionDocumentsAreOptimal) {
  cudf_gen::Options o;
  o.self_conflict = 0.5;
  check_seeds(first_seed() + 100000, sample_size(14) / 2, o);
}

// Many versions of few names: requests and conflicts go through interval variables.
TEST(EncoderOracle, ManyVersionsUseIntervals) {
  cudf_gen::Options o;
  o.names = 3;
  o.max_versions = 9;
  o.max_units = 16;
  check_seeds(first_seed() + 200000, sample_size(14) / 2, o);
}

// Sizes from -6 to 6: negative sizes are rewards under "-", positive ones under "+".
TEST(EncoderOracle, SignedSizesAreOptimal) {
  cudf_gen::Options o;
  o.min_size = -6;
  o.max_size = 6;
  check_seeds(first_seed() + 300000, sample_size(14), o, kSignedSizeCriteria);
}
