// The registries that hand out and remember the encoder's Boolean variables: one per
// needed package version or feature version (PackageVersionVariables) and one per
// interval condition (IntervalVariables), plus the small multi-map helpers that fill
// the encoder's lookup tables. Every id is ++top_id of the run's IDManager.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "frontend/common_types.hh"
#include "wrapper/id_manager.hh"

struct NameHash {
  size_t operator()(const Name& n) const { return n.hash(); }
};

template <class T>
using NameMap = std::unordered_map<Name, T, NameHash>;
typedef std::unordered_set<Name, NameHash> NameSet;

template <class T>
using VersionMap = std::unordered_map<PackageVersion, T, hash_package_version, eq_package_version>;
typedef std::unordered_set<PackageVersion, hash_package_version, eq_package_version> VersionSet;

typedef std::vector<InstallableUnit*> UnitList;
typedef std::vector<uint32_t> VersionList;
typedef std::unordered_set<uint32_t> VersionValueSet;
typedef std::unordered_set<uint32_t> VariableSet;

// (name, version) -> variable id.
class PackageVersionVariables {
public:
  explicit PackageVersionVariables(IDManager& ids) : id_manager(ids) {}
  virtual ~PackageVersionVariables() {}

  // A fresh id for the key, replacing any earlier entry; callers look the key up first.
  uint32_t add_variable(const PackageVersion& pv);
  bool find_variable(const PackageVersion& pv, unsigned& id) const;

  IDManager& id_manager;
  VersionMap<uint32_t> variables;
};

// The four kinds of interval variables, each keyed by (name, point), with the points of
// each name in order of first use. RU(n,v): some candidate >= v installed; RD: some
// candidate <= v; DU: no candidate >= v; DD: no candidate <= v (one direction only;
// the chains that give them this meaning are written at the end of the encoding).
class IntervalVariables {
public:
  explicit IntervalVariables(IDManager& ids) : id_manager(ids) {}

  uint32_t get_require_up(const PackageVersion& pv) {
    return get_variable(pv, require_up_vars, require_up_points);
  }
  uint32_t get_require_down(const PackageVersion& pv) {
    return get_variable(pv, require_down_vars, require_down_points);
  }
  uint32_t get_disable_up(const PackageVersion& pv) {
    return get_variable(pv, disable_up_vars, disable_up_points);
  }
  uint32_t get_disable_down(const PackageVersion& pv) {
    return get_variable(pv, disable_down_vars, disable_down_points);
  }

  // The variable of key in vars, made (and its version recorded as a point of its name)
  // on first use.
  uint32_t get_variable(const PackageVersion& key, VersionMap<uint32_t>& vars,
                        NameMap<VersionList>& points);

  IDManager& id_manager;
  VersionMap<uint32_t> require_up_vars, require_down_vars, disable_up_vars, disable_down_vars;
  NameMap<VersionList> require_up_points, require_down_points, disable_up_points,
      disable_down_points;
};

inline void record_unit(NameMap<UnitList>& map, InstallableUnit* unit) {
  map[unit->name].push_back(unit);
}
inline void record_unit(VersionMap<UnitList>& map, const PackageVersion& key,
                        InstallableUnit* unit) {
  map[key].push_back(unit);
}
// Vector form: a repeated value is appended again.
inline void record_version(NameMap<VersionList>& map, const Name& name, unsigned v) {
  map[name].push_back(v);
}
// Set form: a repeated value is ignored.
inline void record_version(NameMap<VersionValueSet>& map, const Name& name, unsigned v) {
  map[name].insert(v);
}
