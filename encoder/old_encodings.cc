// The criteria encodings that count names instead of versions (one soft clause of weight
// 1 per name), the per-unit encoding step, and small queries over the package tables.
#include <algorithm>
#include <cassert>
#include <cstdint>

#include "encoder/encoder.hh"

bool Encoder::installed_in_input(const Name& name) const {
  auto it = units_by_name.find(name);
  if (it == units_by_name.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(),
                     [](const InstallableUnit* u) { return u->installed; });
}

// The interval variables of a provided name range over its feature versions, which other
// packages provide too; "some / no version of this package" then needs its own variable
// over the package's units.
LINT Encoder::some_unit_literal(const Name& name, const UnitList& units) {
  assert(!units.empty());
  if (!feature_mode(name)) return interval_variables.get_require_up(PackageVersion(name, units.front()->version));
  if (units.size() == 1) return units.front()->var;
  const LINT x = fresh();
  LitVector clause{-x};
  for (const InstallableUnit* u : units) clause.push_back(u->var);
  solver.output_clause(clause);
  return x;
}

LINT Encoder::no_unit_literal(const Name& name, const UnitList& units) {
  assert(!units.empty());
  if (!feature_mode(name)) return interval_variables.get_disable_up(PackageVersion(name, units.front()->version));
  if (units.size() == 1) return -static_cast<LINT>(units.front()->var);
  const LINT x = fresh();
  for (const InstallableUnit* u : units) solver.output_binary_clause(-x, -static_cast<LINT>(u->var));
  return x;
}

void Encoder::encode_new_old(XLINT level, bool sign) {
  for (auto& entry : needed_units_by_name) {
    if (entry.second.empty() || installed_in_input(entry.first)) continue;
    const LINT l = sign ? some_unit_literal(entry.first, entry.second) : no_unit_literal(entry.first, entry.second);
    soft(l, level, 1);
  }
}

void Encoder::encode_removed_old(XLINT level, bool sign) {
  for (auto& entry : needed_units_by_name) {
    const Name& n = entry.first;
    if (entry.second.empty() || !installed_in_input(n)) continue;
    // Such a name stays installed in every solution: it is never removed.
    if (not_removed_enabled && not_removed.names.count(n)) continue;
    if (sign) {
      soft(no_unit_literal(n, entry.second), level, 1);
    } else {
      LitVector clause;
      require_up_to_clause(package_candidates(n), 0, clause);
      solver.output_weighted_clause(clause, level, 1);
    }
  }
}

void Encoder::encode_changed_old(XLINT level, bool sign) {
  for (auto& entry : needed_units_by_name) {
    if (entry.second.empty()) continue;
    // A unit changed: installed in the input and not in the solution, or the reverse.
    auto changed = [](const InstallableUnit* u) {
      return signed_lit(u->var, u->installed);
    };
    if (sign) {
      LitVector clause;
      for (const InstallableUnit* u : entry.second) clause.push_back(changed(u));
      solver.output_weighted_clause(clause, level, 1);
    } else {
      const LINT x = fresh();  // every unit of the name kept its state
      for (const InstallableUnit* u : entry.second) solver.output_binary_clause(-x, -changed(u));
      soft(x, level, 1);
    }
  }
}

void Encoder::encode(const InstallableUnit* unit) {
  encode_depends(unit);
  encode_conflicts(unit);
  if (recommends_enabled) encode_recommends(unit);
}

void Encoder::encode_not_self_conflict(const InstallableUnit* unit, const PackageVersions& conflict) {
  LitVector term;
  disable_to_term(conflict, term);
  for (LINT l : term) solver.output_binary_clause(-static_cast<LINT>(unit->var), l);
}

void Encoder::requests_to_clause(std::vector<PackageVersions>::const_iterator first,
                                 std::vector<PackageVersions>::const_iterator last, LitVector& clause) {
  for (; first != last; ++first) request_to_clause(*first, clause);
}

int64_t Encoder::count_installed_weight(const std::vector<InstallableUnit*>& units, AGGREGATE_FUNCTION f,
                                        unsigned long index) const {
  int64_t total = 0;
  for (const InstallableUnit* u : units) {
    if (!u->installed) continue;
    if (f == COUNT) total += 1;
    // size_of bounds the index by the registered size names.
    else if (f == SUM) total += size_of(u, static_cast<int64_t>(std::min<unsigned long>(index, INT64_MAX)));
  }
  return total;
}

bool Encoder::is_any_installed_package(const std::vector<InstallableUnit*>& units) const {
  return std::any_of(units.begin(), units.end(), [](const InstallableUnit* u) { return u->installed; });
}

bool Encoder::latest_installed_package_version(const Name& name, unsigned& v) const {
  auto it = needed_units_by_name.find(name);
  if (it == needed_units_by_name.end()) return false;
  for (auto u = it->second.rbegin(); u != it->second.rend(); ++u)
    if ((*u)->installed) {
      v = (*u)->version;
      return true;
    }
  return false;
}

void Encoder::to_versions(const std::vector<InstallableUnit*>& units, std::vector<unsigned>& versions) const {
  for (const InstallableUnit* u : units) versions.push_back(u->version);
}
