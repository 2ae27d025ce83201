// The solution checker and the valuation scores: diagnostics over a model, or over an
// installation read from a solution file.
#include <algorithm>
#include <iostream>

#include "encoder/encoder.hh"

// Tests a given installation by pinning it down with unit clauses: needed units outside it are
// forced false, chosen ones with a variable true. The solver can then only confirm or refuse that
// one choice. The clauses stay in the solver, so a later solve on it is bound by them too.
void Encoder::check_solution() {
  std::cerr << "cheking solution" << std::endl;
  if (!solution_to_check) {
    std::cerr << "no solution to check" << std::endl;
    return;
  }
  const VersionSet& chosen = *solution_to_check;
  for (auto& entry : needed_units_by_name)
    for (const InstallableUnit* u : entry.second)
      if (!chosen.count(PackageVersion(u->name, u->version)))
        solver.output_unary_clause(-static_cast<LINT>(u->var));
  // A package the slice did not reach has no variable: nothing the problem asks for can
  // depend on it, so it is only reported.
  for (const PackageVersion& pv : chosen) {
    unsigned var;
    if (package_version_variables.find_variable(pv, var))
      solver.output_unary_clause(var);
    else
      std::cerr << "using sliced pck: " << pv.to_string() << std::endl;
  }
  // An unsatisfiable result means that the pinned installation breaks some hard clause; otherwise
  // the cost reported is that of this installation.
  if (solver.solve())
    std::cerr << "is sol" << std::endl << "Vorared min unsat: " << solver.get_min_unsat_cost() << std::endl;
  else
    std::cerr << "is not sol" << std::endl;
}

// ---------------------------------------------------------------- installed queries

bool Encoder::is_installed(const InstallableUnit* unit, const Valuation& valuation) const {
  // The needed test comes first, so the variable of a unit that is not needed is never used as an
  // index. A variable beyond the end of the valuation, such as 5 with size 5, counts as not
  // installed.
  return unit->needed && unit->var < valuation.size() && valuation[unit->var] > 0;
}

// Answers for the input state, from the installed flags; the overload with a valuation answers for
// a solution. Both return false when nothing provides the key.
bool Encoder::is_installed_feature(const PackageVersion& pv) const {
  const UnitRange units = provided.providers(pv);
  return std::any_of(units.begin(), units.end(), [](const InstallableUnit* u) { return u->installed; });
}

bool Encoder::is_installed_feature(const PackageVersion& pv, const Valuation& valuation) const {
  const UnitRange units = provided.providers(pv);
  return std::any_of(units.begin(), units.end(),
                     [&](const InstallableUnit* u) { return is_installed(u, valuation); });
}

bool Encoder::is_any_installed_feature(const Name& name, version_operators::Operator op, unsigned v,
                                       const Valuation& valuation) const {
  // An unversioned provide satisfies every constraint on the name.
  if (is_installed_feature(PackageVersion(name, 0), valuation)) return true;
  // Repeated versions in the chain only repeat a test, so no deduplication is needed.
  for (uint32_t w : provided.find(name))
    if (version_operators::evaluate(w, op, v) && is_installed_feature(PackageVersion(name, w), valuation))
      return true;
  return false;
}

bool Encoder::is_any_installed(const PackageVersions& pvs, const Valuation& valuation) const {
  // A provided name is judged through its providers, any other name through its own needed units.
  // A name found in neither way yields false.
  if (is_provided(pvs.name)) return is_any_installed_feature(pvs.name, pvs.op, pvs.version, valuation);
  auto it = needed_units_by_name.find(pvs.name);
  if (it == needed_units_by_name.end()) return false;
  for (const InstallableUnit* u : it->second)
    if (version_operators::evaluate(u->version, pvs.op, pvs.version) && is_installed(u, valuation))
      return true;
  return false;
}

// ---------------------------------------------------------------- scores

int32_t Encoder::count_names_turned(const Valuation& valuation, bool was_installed) const {
  // Counts names, not versions, whose installed state flipped, starting from the state
  // was_installed. With version 1 installed before and only version 2 in the solution, both was
  // and is are true, so an upgrade counts as neither new nor removed. Units that are not needed
  // count as absent from the solution.
  int32_t count = 0;
  for (auto& entry : units_by_name) {
    const UnitList& units = entry.second;
    const bool was = std::any_of(units.begin(), units.end(), [](const InstallableUnit* u) { return u->installed; });
    if (was != was_installed) continue;
    const bool is = std::any_of(units.begin(), units.end(),
                                [&](const InstallableUnit* u) { return is_installed(u, valuation); });
    if (is != was) ++count;
  }
  return count;
}

int32_t Encoder::new_score(const Valuation& valuation) const { return count_names_turned(valuation, false); }

// Negated, so fewer removals give a higher score: three removed names score -3.
int32_t Encoder::removed_score(const Valuation& valuation) const { return -count_names_turned(valuation, true); }

// Compares unit by unit, unlike count_names_turned: replacing version 1 by version 2 flips two
// units but adds one to the count, because the name is counted once.
int32_t Encoder::changed_score(const Valuation& valuation) const {
  int32_t count = 0;
  for (auto& entry : units_by_name) {
    const UnitList& units = entry.second;
    if (std::any_of(units.begin(), units.end(),
                    [&](const InstallableUnit* u) { return is_installed(u, valuation) != u->installed; }))
      ++count;
  }
  return -count;
}

// Counts names that have some version in the solution but not their highest one. Of versions 1, 2
// and 3, a solution with only 2 is counted, one with both 2 and 3 is not. The highest is taken
// over all units of the name, needed or not.
int32_t Encoder::notuptodate_score(const Valuation& valuation) const {
  int32_t count = 0;
  for (auto& entry : units_by_name) {
    const UnitList& units = entry.second;
    const InstallableUnit* highest = nullptr;
    bool any = false;
    for (const InstallableUnit* u : units) {
      if (!highest || u->version > highest->version) highest = u;
      any = any || is_installed(u, valuation);
    }
    // With no units, any stays false and the null highest is never passed on.
    if (any && !is_installed(highest, valuation)) ++count;
  }
  return -count;
}

int32_t Encoder::recommends_score(const Valuation& valuation) const {
  int32_t count = 0;
  for (auto& entry : units_by_name)
    for (const InstallableUnit* u : entry.second) {
      if (!is_installed(u, valuation)) continue;
      // Each entry is a list of alternatives, and one installed alternative satisfies it. A unit
      // with three entries of which one is satisfied adds 2, and the same unmet entry counts again
      // for every installed unit that has it.
      for (const PackageVersionsList* alternatives : u->recommends)
        if (std::none_of(alternatives->begin(), alternatives->end(),
                         [&](const PackageVersions& pvs) { return is_any_installed(pvs, valuation); }))
          ++count;
    }
  return -count;
}

// Writes to the caller's stream without a line end; the two methods below write whole lines to the
// error stream.
void Encoder::print_valuation(std::ostream& out, const Valuation& valuation) const {
  out << "removed (" << removed_score(valuation) << "),"
      << "not up-to-date (" << notuptodate_score(valuation) << "),"
      << "recommends (" << recommends_score(valuation) << "),"
      << "new (" << new_score(valuation) << ")";
}

void Encoder::paranoid_score(const Valuation& valuation) const {
  std::cerr << "score[" << recommends_score(valuation) << "," << changed_score(valuation) << "]" << std::endl;
}

void Encoder::trendy_score(const Valuation& valuation) const {
  std::cerr << "trendy score[" << removed_score(valuation) << "," << notuptodate_score(valuation) << ","
            << recommends_score(valuation) << "," << new_score(valuation) << "]" << std::endl;
}
