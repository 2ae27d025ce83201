// Every function over every package set, either sign, through the zizuza2 program in the
// exact modes on small generated documents: each answer passes cudf-check and costs what
// aspcud's optimum costs. aspcud is the oracle where the two systems define the
// criterion alike on these documents (one version of a name at a time); for
// NOT_UP_TO_DATE over CHANGED, which counts names here and versions there (an upgraded
// name has two versions in the set), the reference is the exact optimum of the encoded
// formula, and aspcud's answer may cost no less.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "document_run.hh"
#include "support/cudf_gen.hh"
#include "support/cudf_oracle.hh"
#include "support/e2e.hh"
#include "support/run.hh"

using namespace cudf_oracle;

namespace {

// The "# crit:" form of a criterion of every_single_criterion().
std::string printed_form(const std::string& criterion) {
  static const std::vector<std::pair<std::string, std::string>> words = {
      {"count", "COUNT"},         {"sum", "SUM"},           {"unsat_recommends", "UNSAT_RECOMMENDS"},
      {"notuptodate", "NOT_UP_TO_DATE"}, {"aligned", "ALIGNED"}, {"solution", "SOLUTION"},
      {"changed", "CHANGED"},     {"new", "NEW"},           {"removed", "REMOVED"},
      {"up", "UP"},               {"down", "DOWN"}};
  const size_t open = criterion.find('('), close = criterion.find(')');
  std::string function = criterion.substr(1, open - 1);
  std::vector<std::string> args;
  for (size_t p = open + 1; p <= close;) {
    size_t q = criterion.find_first_of(",)", p);
    args.push_back(criterion.substr(p, q - p));
    p = q + 1;
  }
  auto upper = [&](const std::string& w) {
    for (auto& pair : words)
      if (pair.first == w) return pair.second;
    return std::string("?");
  };
  std::string out = criterion.substr(0, 1) + upper(function) + "(" + upper(args[0]);
  for (size_t i = 1; i < args.size(); ++i) out += ", " + args[i];
  return out + ")";
}

// A document whose request can be met and whose sets are not all empty: packages that
// must change, keep flags, recommends, sizes, sources, several versions per name.
std::vector<std::string> documents() {
  std::vector<std::string> out;
  for (uint64_t seed = 1; out.size() < 3 && seed < 500; ++seed) {
    cudf_gen::Options o;
    o.names = 4;
    o.max_versions = 4;
    o.max_units = 11;
    o.installed = 0.75;
    const std::string cudf = cudf_gen::generate(seed, o);
    if (cudf.find("recommends: ") == std::string::npos || cudf.find("keep: ") == std::string::npos) continue;
    RunSettings s{"paranoid"};
    s.optimise = true;
    auto run = run_document(cudf, s);
    // Something installed must change.
    if (run->parse_result != 0 || !run->wrapper.result.sat || run->wrapper.result.costs.at(1) == 0) continue;
    out.push_back(cudf);
  }
  return out;
}

bool defined_alike(const std::string& criterion) { return criterion.find("notuptodate(changed)") == std::string::npos; }

}  // namespace

TEST(CriteriaTable, EveryFunctionSetAndSignAtTheOptimumInTheExactModes) {
  setenv("CLASSPATH", "/usr/share/java/org.sat4j.core.jar:/usr/share/java/org.sat4j.pb.jar", 1);
  const std::vector<std::string> docs = documents();
  ASSERT_EQ(docs.size(), 3u);
  TempDir dir;
  const std::vector<std::string> criteria = every_single_criterion();
  for (size_t d = 0; d < docs.size(); ++d) {
    const std::string problem = dir.write("problem.cudf", docs[d]);
    const Document doc = parse_document(docs[d]);
    std::map<Installation, bool> accepted;  // cudf-check's verdicts on this document
    for (size_t c = 0; c < criteria.size(); ++c) {
      const std::string& criterion = criteria[c];
      SCOPED_TRACE("document " + std::to_string(d) + ", " + criterion + "\n" + docs[d]);
      AspcudResult asp = run_aspcud(problem, criterion, dir.path());
      ASSERT_TRUE(asp.ran && !asp.unsat) << asp.output;
      const bool theirs_valid = cudf_check(problem, dir.write("aspcud.checked", solution_text(asp.solution))).accepted;
      std::vector<long long> optimum;
      if (defined_alike(criterion)) {
        ASSERT_TRUE(theirs_valid);
        optimum = cost_vector(doc, asp.solution, criterion);
      } else {
        RunSettings s{criterion};
        s.optimise = true;
        auto exact = run_document(docs[d], s);
        Installation best;
        ASSERT_TRUE(parse_solution_block(exact->out.str(), best));
        optimum = cost_vector(doc, best, criterion);
        if (theirs_valid) {
          EXPECT_LE(optimum, cost_vector(doc, asp.solution, criterion));
        }
      }
      // msu1 and rodozo solve every document; msu3, pm2 or pm2l (which refuse the weighted
      // levels of sizes: msu3 takes their turn) and sat4j take turns, so that each solves
      // every criterion on one document at least.
      const bool weighted = criterion.find("sum(") != std::string::npos;
      const std::string turns[] = {"msu3", weighted ? "msu3" : c % 2 ? "pm2" : "pm2l", "sat4j"};
      const std::vector<std::string> modes = {"msu1", "rodozo", turns[(c + d) % 3]};
      for (const std::string& mode : modes) {
        SCOPED_TRACE(mode);
        RunResult run = run_program({bin_path("zizuza2"), "-m", mode, "-c", criterion, problem}, "", dir.path());
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_NE(run.out.find("\n# crit: " + printed_form(criterion) + "\n"), std::string::npos) << run.out;
        Installation ours;
        ASSERT_TRUE(parse_solution_block(run.out, ours)) << run.out;
        // The modes mostly agree: each answer is checked once.
        auto verdict = accepted.find(ours);
        if (verdict == accepted.end())
          verdict = accepted.emplace(ours, cudf_check(problem, dir.write("ours.sol", solution_text(ours))).accepted).first;
        EXPECT_TRUE(verdict->second) << describe(ours);
        EXPECT_EQ(describe(cost_vector(doc, ours, criterion)), describe(optimum));
      }
    }
  }
}
