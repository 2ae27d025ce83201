// Every function over every package set, either sign: over every installation of the
// needed units that the hard clauses admit, the least cost of the criterion's level (the
// auxiliary variables chosen at best) is the measure of that installation ("-"), or a
// constant less the measure ("+").
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "document_run.hh"
#include "support/cudf_gen.hh"
#include "support/cudf_oracle.hh"
#include "support/e2e.hh"
#include "support/lex_optimiser.hh"

using namespace cudf_oracle;

namespace {

struct NeededUnit {
  std::string name;
  unsigned version;
  LINT var;
};

std::vector<NeededUnit> needed_units(DocumentRun& run) {
  std::vector<NeededUnit> out;
  for (auto& entry : run.encoder().needed_units_by_name)
    for (const InstallableUnit* u : entry.second) out.push_back({entry.first.str(), u->version, u->var});
  return out;
}

// "" or the first installation whose level cost does not follow the measure.
std::string check_measure(const std::string& cudf, const std::string& criterion) {
  auto run = run_document(cudf, RunSettings{criterion});
  if (run->parse_result != 0) return "the document did not parse";
  const small_formula::Formula f = run->wrapper.formula();
  const std::vector<NeededUnit> units = needed_units(*run);
  if (units.size() > 10) return "too many needed units for the check: " + std::to_string(units.size());
  const Document doc = parse_document(cudf);
  bool first = true;
  long long offset = 0;  // level cost less the oracle's entry ("+" entries are minus the measure)
  int admitted = 0;
  for (uint32_t mask = 0; mask < (1u << units.size()); ++mask) {
    small_formula::Formula g = f;
    Installation installation;
    for (size_t i = 0; i < units.size(); ++i) {
      const bool in = (mask >> i) & 1;
      g.hard.push_back({static_cast<int>(in ? units[i].var : -units[i].var)});
      g.nvars = std::max(g.nvars, static_cast<int>(units[i].var));  // a unit may be in no clause
      if (in) installation.insert({units[i].name, units[i].version});
    }
    const LexResult r = lex_optimise(g);
    if (!r.sat) continue;
    ++admitted;
    const long long measured = cost_vector(doc, installation, criterion).at(0);
    const long long o = static_cast<long long>(r.costs.at(0)) - measured;
    if (first) offset = o;
    first = false;
    if (o != offset || (criterion[0] == '-' && o != 0)) {
      std::ostringstream out;
      out << "installation " << describe(installation) << ": level cost " << r.costs.at(0) << ", oracle " << measured
          << ", earlier offset " << offset;
      return out.str();
    }
  }
  if (admitted == 0) return "no installation admitted";
  return "";
}

}  // namespace

// Small generated documents with recommends, sizes of 1..9, sources, provides, keep flags,
// names with several versions and (in half of them) two installed versions of a name.
TEST(CriteriaMeasure, LevelCostIsTheMeasureOfEveryInstallation) {
  const std::vector<std::string> criteria = every_single_criterion();
  int documents = 0;
  for (uint64_t seed = 1; documents < 8 && seed < 400; ++seed) {
    cudf_gen::Options o;
    o.names = 3;
    o.max_versions = 3;
    o.max_units = 7;
    o.installed = 0.7;
    o.self_conflict = 0.5;
    o.second_installed = seed % 2 ? 0.6 : 0;
    const std::string cudf = cudf_gen::generate(seed, o);
    // Documents whose request can be met, where most units are reached.
    RunSettings any_model{"-count(removed),+count(changed)"};
    any_model.optimise = any_model.hard_only = true;
    auto probe = run_document(cudf, any_model);
    if (probe->parse_result != 0 || !probe->wrapper.result.sat || needed_units(*probe).size() < 5) continue;
    ++documents;
    for (const std::string& criterion : criteria) {
      const std::string failure = check_measure(cudf, criterion);
      EXPECT_EQ(failure, "") << "seed " << seed << ", " << criterion << "\n" << cudf;
      if (!failure.empty()) return;
    }
  }
  EXPECT_EQ(documents, 8);
}
