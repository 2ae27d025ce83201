#include "encoder/variables.hh"

#include "encoder/not_removed.hh"

uint32_t PackageVersionVariables::add_variable(const PackageVersion& pv) {
  uint32_t id = static_cast<uint32_t>(++id_manager.top_id);
  variables[pv] = id;
  return id;
}

bool PackageVersionVariables::find_variable(const PackageVersion& pv, unsigned& id) const {
  auto it = variables.find(pv);
  if (it == variables.end()) return false;
  id = it->second;
  return true;
}

uint32_t IntervalVariables::get_variable(const PackageVersion& key, VersionMap<uint32_t>& vars,
                                         NameMap<VersionList>& points) {
  auto it = vars.find(key);
  if (it != vars.end()) return it->second;
  uint32_t id = static_cast<uint32_t>(++id_manager.top_id);
  vars.emplace(key, id);
  record_version(points, key.name, key.version);
  return id;
}

void NotRemoved::add(const Name& name) {
  if (provided_versions.count(name)) return;
  if (!names.insert(name).second) return;
  auto it = needed_units_by_name.find(name);
  if (it == needed_units_by_name.end()) return;
  // Names every needed version depends on through a single-alternative conjunct.
  NameSet common;
  bool first = true;
  for (const InstallableUnit* unit : it->second) {
    NameSet own;
    for (const PackageVersionsList* conjunct : unit->depends)
      if (conjunct->size() == 1) own.insert((*conjunct)[0].name);
    if (first) {
      common = std::move(own);
      first = false;
    } else {
      for (auto c = common.begin(); c != common.end();)
        c = own.count(*c) ? std::next(c) : common.erase(c);
    }
    if (common.empty()) break;
  }
  for (const Name& dep : common) add(dep);
}
