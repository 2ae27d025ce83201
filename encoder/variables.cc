#include "encoder/variables.hh"

#include "encoder/not_removed.hh"

#include <algorithm>
#include <cassert>

size_t PairIndex::probe(const InternedName* e, uint32_t v) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = slot_hash(e, v) & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.entry == nullptr || (slot.entry == e && slot.version == v)) return i;
  }
}

void PairIndex::grow() {
  std::vector<Slot> old(slots_.empty() ? size_t{1} << 16 : slots_.size() * 2);
  old.swap(slots_);
  for (const Slot& slot : old)
    if (slot.entry != nullptr) slots_[probe(slot.entry, slot.version)] = slot;
}

uint32_t PairIndex::find(const PackageVersion& key) const {
  if (slots_.empty()) return kAbsent;
  const Slot& slot = slots_[probe(key.name.entry(), key.version)];
  return slot.entry ? slot.value : kAbsent;
}

bool PairIndex::insert(const PackageVersion& key, uint32_t value) {
  if ((count_ + 1) * 2 > slots_.size()) grow();
  Slot& slot = slots_[probe(key.name.entry(), key.version)];
  if (slot.entry) return false;
  slot = Slot{key.name.entry(), key.version, value};
  ++count_;
  return true;
}

void ProvidedVersions::record(const Name& name, uint32_t version) {
  assert(name.id() != Name::kNoId);
  if (name.id() >= list_of_name_.size())
    list_of_name_.resize(std::max<size_t>(name.id() + 1, list_of_name_.size() * 2),
                         ChainedLists<uint32_t>::kEnd);
  uint32_t& list = list_of_name_[name.id()];
  if (list == ChainedLists<uint32_t>::kEnd) list = lists_.add_list();
  lists_.append(list, version);
}

const VersionValueSet& ProvidedVersions::set_of(const Name& name) const {
  auto it = sets_.find(name);
  if (it != sets_.end()) return it->second;
  VersionValueSet& set = sets_[name];
  for (uint32_t v : find(name)) set.insert(v);
  return set;
}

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
