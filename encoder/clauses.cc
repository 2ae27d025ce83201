// The hard clauses of the universe and the requests: feature definitions, depends,
// conflicts, recommends (stored for the criteria), install / remove / upgrade requests
// and the not-removed assertions, over the candidate lists of Encoder::candidates_of.
#include <algorithm>
#include <cassert>
#include <limits>

#include "encoder/encoder.hh"

using version_operators::Operator;

Encoder::Candidates Encoder::candidates_of(const Name& name) const {
  Candidates c;
  c.name = name;
  auto f = feature_versions.find(name);
  if (f != feature_versions.end()) {
    c.feature = true;
    c.versions = &f->second;
    return c;
  }
  auto u = needed_units_by_name.find(name);
  if (u != needed_units_by_name.end()) c.units = &u->second;
  return c;
}

// The package's own needed units, whatever the feature state of the name. Interval
// variables may stand for a range only when these are also the chains' candidates.
Encoder::Candidates Encoder::package_candidates(const Name& name) const {
  Candidates c;
  c.name = name;
  c.intervals = !feature_mode(name);
  auto u = needed_units_by_name.find(name);
  if (u != needed_units_by_name.end()) c.units = &u->second;
  return c;
}

LINT Encoder::candidate_var(const Candidates& c, size_t i) const {
  assert(i < c.size());
  // Only needed units are candidates, and each has its variable.
  assert(!c.units || ((*c.units)[i]->needed && (*c.units)[i]->var != 0));
  if (c.units) return (*c.units)[i]->var;
  return get_feature_variable(PackageVersion(c.name, (*c.versions)[i]));
}

// The candidates with a version >= a (up) or <= a (down), as literals: their variables
// (ascending for up, descending for down) or, above the threshold, one interval
// variable; negated / disable kinds when `disable`. False when the range is empty.
bool Encoder::range_to_literals(const Candidates& c, unsigned a, bool up, bool disable,
                                LitVector& out) {
  size_t n = c.size();
  if (n == 0) return false;
  size_t lo, hi;  // the range is [lo, hi)
  if (up) {
    lo = 0;
    while (lo < n && c.version(lo) < a) ++lo;
    hi = n;
  } else {
    lo = 0;
    hi = 0;
    while (hi < n && c.version(hi) <= a) ++hi;
  }
  if (lo >= hi) return false;
  size_t k = hi - lo;
  if (c.intervals && k > interval_threshold) {
    PackageVersion point(c.name, up ? c.version(lo) : c.version(hi - 1));
    uint32_t var;
    if (up)
      var = disable ? interval_variables.get_disable_up(point) : interval_variables.get_require_up(point);
    else
      var = disable ? interval_variables.get_disable_down(point)
                    : interval_variables.get_require_down(point);
    out.push_back(var);
    return true;
  }
  LINT sign = disable ? -1 : 1;
  if (up)
    for (size_t i = lo; i < hi; ++i) out.push_back(sign * candidate_var(c, i));
  else
    for (size_t i = hi; i-- > lo;) out.push_back(sign * candidate_var(c, i));
  return true;
}

bool Encoder::require_up_to_clause(const Candidates& c, unsigned a, LitVector& clause) {
  return range_to_literals(c, a, true, false, clause);
}
bool Encoder::require_down_to_clause(const Candidates& c, unsigned a, LitVector& clause) {
  return range_to_literals(c, a, false, false, clause);
}
bool Encoder::disable_up_to_term(const Candidates& c, unsigned a, LitVector& term) {
  return range_to_literals(c, a, true, true, term);
}
bool Encoder::disable_down_to_term(const Candidates& c, unsigned a, LitVector& term) {
  return range_to_literals(c, a, false, true, term);
}

namespace {
const unsigned max_version = std::numeric_limits<uint32_t>::max();
}

void Encoder::request_to_clause(const PackageVersions& pvs, LitVector& clause) {
  Candidates c = candidates_of(pvs.name);
  if (c.size() == 0) return;
  const unsigned v = pvs.version;
  bool found = false;
  // "> max" and "< 0" match nothing; the bounds v + 1 and v - 1 must not wrap.
  switch (pvs.op) {
    case version_operators::NONE: found = require_up_to_clause(c, 0, clause); break;
    case version_operators::EQUAL: {
      LINT var = c.feature ? get_feature_variable(PackageVersion(pvs.name, v))
                           : get_package_version_variable(PackageVersion(pvs.name, v));
      if (var) clause.push_back(var);
      found = var != 0;
      break;
    }
    case version_operators::NOT_EQUAL: {
      bool above = v != max_version && require_up_to_clause(c, v + 1, clause);
      bool below = v != 0 && require_down_to_clause(c, v - 1, clause);
      found = above || below;
      break;
    }
    case version_operators::GREATER_EQUAL: found = require_up_to_clause(c, v, clause); break;
    case version_operators::GREATER:
      found = v != max_version && require_up_to_clause(c, v + 1, clause);
      break;
    case version_operators::LESS_EQUAL: found = require_down_to_clause(c, v, clause); break;
    case version_operators::LESS: found = v != 0 && require_down_to_clause(c, v - 1, clause); break;
  }
  // An unversioned provide satisfies every versioned constraint; when a versioned feature
  // variable was taken, P(n, 0) implies it already.
  if (c.feature && !found) {
    LINT e = get_feature_variable(PackageVersion(pvs.name, 0));
    if (e) clause.push_back(e);
  }
}

void Encoder::disable_to_term(const PackageVersions& pvs, LitVector& term) {
  Candidates c = candidates_of(pvs.name);
  if (c.size() == 0) return;
  const unsigned v = pvs.version;
  size_t before = term.size();
  switch (pvs.op) {
    case version_operators::NONE: disable_up_to_term(c, 0, term); break;
    case version_operators::EQUAL: {
      LINT var = c.feature ? get_feature_variable(PackageVersion(pvs.name, v))
                           : get_package_version_variable(PackageVersion(pvs.name, v));
      if (var) term.push_back(-var);
      break;
    }
    case version_operators::NOT_EQUAL:
      if (v != max_version) disable_up_to_term(c, v + 1, term);
      if (v != 0) disable_down_to_term(c, v - 1, term);
      break;
    case version_operators::GREATER_EQUAL: disable_up_to_term(c, v, term); break;
    case version_operators::GREATER:
      if (v != max_version) disable_up_to_term(c, v + 1, term);
      break;
    case version_operators::LESS_EQUAL: disable_down_to_term(c, v, term); break;
    case version_operators::LESS:
      if (v != 0) disable_down_to_term(c, v - 1, term);
      break;
  }
  if (c.feature && term.size() == before) {
    LINT e = get_feature_variable(PackageVersion(pvs.name, 0));
    if (e) term.push_back(-e);
  }
}

void Encoder::encode_provides() {
  for (auto& entry : feature_versions) {
    const Name& n = entry.first;
    LINT e = get_feature_variable(PackageVersion(n, 0));
    for (uint32_t g : entry.second) {
      LINT t = get_feature_variable(PackageVersion(n, g));
      LitVector clause{-t};
      if (g != 0 && e) {
        solver.output_binary_clause(-e, t);
        clause.push_back(e);
      }
      for (const InstallableUnit* u : provided.providers(PackageVersion(n, g)))
          if (u->needed) {
            solver.output_binary_clause(-static_cast<LINT>(u->var), t);
            clause.push_back(u->var);
          }
      solver.output_clause(clause);
    }
  }
}

void Encoder::encode_depends(const InstallableUnit* unit) {
  for (const PackageVersionsList* conjunct : unit->depends) {
    LitVector clause{-static_cast<LINT>(unit->var)};
    for (const PackageVersions& alt : *conjunct) request_to_clause(alt, clause);
    solver.output_clause(clause);
  }
}

void Encoder::encode_recommends(const InstallableUnit* unit) {
  for (const PackageVersionsList* conjunct : unit->recommends) {
    LitVector clause{-static_cast<LINT>(unit->var)};
    for (const PackageVersions& alt : *conjunct) request_to_clause(alt, clause);
    recommend_clauses.push_back(std::move(clause));
  }
}

void Encoder::encode_conflicts(const InstallableUnit* unit) {
  const LINT u = unit->var;
  for (const PackageVersions& c : unit->conflicts) {
    bool provides_it = false;
    if (is_provided(c.name))
      for (const PackageVersion& pv : unit->provides)
        if (pv.name == c.name) {
          provides_it = true;
          break;
        }
    if (provides_it) {
      // A unit never conflicts with itself, only with the other providers.
      VariableSet others;
      add_providers(c, others);
      others.erase(unit->var);
      conflict_all(unit->var, others);
    } else if (c.name == unit->name && !feature_mode(c.name)) {
      encode_package_self_conflict(unit, c);
    } else {
      LitVector term;
      disable_to_term(c, term);
      for (LINT l : term) solver.output_binary_clause(-u, l);
    }
  }
}

void Encoder::conflict_all(const unsigned& var, const VariableSet& others) {
  for (uint32_t x : others) solver.output_binary_clause(-static_cast<LINT>(var), -static_cast<LINT>(x));
}

void Encoder::encode_package_self_conflict(const InstallableUnit* unit, const PackageVersions& c) {
  const LINT u = unit->var;
  auto it = needed_units_by_name.find(unit->name);
  if (it == needed_units_by_name.end()) return;
  const UnitList& list = it->second;
  if (c.op != version_operators::NONE) {
    for (const InstallableUnit* w : list)
      if (w->version != unit->version && version_operators::evaluate(w->version, c.op, c.version))
        solver.output_binary_clause(-u, -static_cast<LINT>(w->var));
    return;
  }
  // The list is ascending: the units above and below the unit's own version are two runs
  // of it, found by binary search. A walk over the whole list here would make a name
  // whose every version conflicts with the name quadratic in its number of versions.
  const bool intervals = !feature_mode(unit->name);
  const uint32_t own = unit->version;
  auto lower_end = std::lower_bound(list.begin(), list.end(), own,
                                    [](const InstallableUnit* w, uint32_t v) { return w->version < v; });
  auto upper_begin = std::upper_bound(lower_end, list.end(), own,
                                      [](uint32_t v, const InstallableUnit* w) { return v < w->version; });
  const size_t upper = list.end() - upper_begin, lower = lower_end - list.begin();
  LitVector term;
  if (intervals && upper > interval_threshold)
    term.push_back(interval_variables.get_disable_up(PackageVersion(unit->name, (*upper_begin)->version)));
  else
    for (auto w = upper_begin; w != list.end(); ++w) term.push_back(-static_cast<LINT>((*w)->var));
  // For a name of very many versions that each conflict with the name, the upper parts
  // alone already make the versions pairwise exclusive (a unit below this one excludes it
  // through its own upper part): the lower parts are left out, which halves the clauses
  // and interval variables of the at-most-one. Names of fewer versions keep both parts.
  const bool upper_only = list.size() > kOneSidedSelfConflicts && every_version_conflicts(unit->name, list);
  if (upper_only) {
    // no lower part
  } else if (intervals && lower > interval_threshold) {
    term.push_back(interval_variables.get_disable_down(PackageVersion(unit->name, (*(lower_end - 1))->version)));
  } else {
    for (auto w = lower_end; w != list.begin();) term.push_back(-static_cast<LINT>((*--w)->var));
  }
  for (LINT l : term) solver.output_binary_clause(-u, l);
}

// Every needed unit of the name conflicts with the name itself (operator none) through
// encode_package_self_conflict: the name is nobody's feature. Computed once per name.
bool Encoder::every_version_conflicts(const Name& name, const UnitList& list) {
  auto known = every_version_conflicts_.find(name);
  if (known != every_version_conflicts_.end()) return known->second;
  bool all = !is_provided(name);
  for (size_t i = 0; all && i < list.size(); ++i)
    all = std::any_of(list[i]->conflicts.begin(), list[i]->conflicts.end(), [&](const PackageVersions& c) {
      return c.name == name && c.op == version_operators::NONE;
    });
  every_version_conflicts_[name] = all;
  return all;
}

void Encoder::atmost_1(const Name& name, unsigned version) {
  auto it = needed_units_by_name.find(name);
  if (it == needed_units_by_name.end()) return;
  const UnitList& list = it->second;
  for (size_t i = 0; i < list.size(); ++i) {
    LINT a = list[i]->var;
    if (list[i]->version < version) {
      solver.output_unary_clause(-a);
      continue;
    }
    for (size_t j = i + 1; j < list.size(); ++j) solver.output_binary_clause(-a, -static_cast<LINT>(list[j]->var));
  }
}

void Encoder::atmost_1_feature(const Name& name, unsigned version) {
  auto it = feature_versions.find(name);
  if (it == feature_versions.end()) return;
  const VersionList& list = it->second;
  for (size_t i = 0; i < list.size(); ++i) {
    LINT a = get_feature_variable(PackageVersion(name, list[i]));
    if (list[i] < version) {
      solver.output_unary_clause(-a);
      continue;
    }
    for (size_t j = i + 1; j < list.size(); ++j)
      solver.output_binary_clause(-a, -static_cast<LINT>(get_feature_variable(PackageVersion(name, list[j]))));
  }
}

void Encoder::encode_upgrade() {
  for (const PackageVersions& r : upgrade_requests) {
    LitVector clause;
    request_to_clause(r, clause);
    solver.output_clause(clause);
  }
  for (const PackageVersions& r : upgrade_requests) {
    if (is_provided(r.name)) {
      // An installed unversioned provider stands for every version of the name: no
      // single version can be at least as high as all of them, so the upgrade cannot be
      // met (as cudf-check judges it).
      const UnitRange unversioned = provided.providers(PackageVersion(r.name, 0));
      if (std::any_of(unversioned.begin(), unversioned.end(),
                      [](const InstallableUnit* u) { return u->installed; })) {
        LitVector empty;
        solver.output_clause(empty);
        continue;
      }
      unsigned w;
      if (latest_installed_feature_version(r.name, w)) {
        solver.output_unary_clause(interval_variables.get_variable(
            PackageVersion(r.name, w), interval_variables.require_up_vars,
            interval_variables.require_up_points));
        atmost_1_feature(r.name, w);
      } else {
        // An upgrade installs one version of the name even when none was installed.
        atmost_1_feature(r.name, 0);
      }
      LINT e = get_feature_variable(PackageVersion(r.name, 0));
      if (e) solver.output_unary_clause(-e);
      continue;
    }
    if (not_removed_enabled) not_removed.add(r.name);
    auto it = needed_units_by_name.find(r.name);
    if (it == needed_units_by_name.end()) continue;
    const InstallableUnit* highest = nullptr;
    for (auto u = it->second.rbegin(); u != it->second.rend(); ++u)
      if ((*u)->installed) {
        highest = *u;
        break;
      }
    if (!highest) {
      // An upgrade installs one version of the name even when none was installed.
      atmost_1(r.name, 0);
      continue;
    }
    solver.output_unary_clause(interval_variables.get_require_up(PackageVersion(r.name, highest->version)));
    atmost_1(r.name, highest->version);
  }
}

void Encoder::encode_request_remove() {
  for (const PackageVersions& r : remove_requests) {
    LitVector term;
    disable_to_term(r, term);
    for (LINT l : term) solver.output_unary_clause(l);
  }
}

void Encoder::assert_not_removed() {
  for (const Name& n : not_removed.names) {
    if (!needed_units_by_name.count(n)) continue;
    LitVector clause;
    require_up_to_clause(package_candidates(n), 0, clause);
    solver.output_clause(clause);
  }
}
