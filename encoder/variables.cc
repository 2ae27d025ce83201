/*
 * Keeps the encoder's lookup tables and hands out its variable ids. ProvideTable stores every
 * provide as a link in one array and threads it onto a chain for its name and one for its key,
 * with PairIndex finding the keys of names that have many provides. The two variable registries
 * draw ids from an IDManager, so ids stay distinct across registries sharing one. NotRemoved reads
 * the finished tables to compute its closure.
 */
#include "encoder/variables.hh"

#include "encoder/not_removed.hh"

#include <algorithm>
#include <cassert>

// Returns the slot holding the key, or the empty slot where it belongs. The loop ends because
// insert() keeps at least half of the slots empty, and the mask works only for a power-of-two
// size.
size_t PairIndex::probe(const InternedName* e, uint32_t v) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = slot_hash(e, v) & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.entry == nullptr || (slot.entry == e && slot.version == v)) return i;
  }
}

void PairIndex::grow() {
  std::vector<Slot, BigAllocator<Slot>> old(slots_.empty() ? size_t{1} << 16 : slots_.size() * 2);
  // After the swap slots_ is the larger empty array and old holds the entries. Each must be placed
  // anew, since its position depends on the mask.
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
  // Growing comes before probing because it replaces the array the slot reference points into.
  // With 65536 slots, the insertion that finds 32768 entries stored doubles the table.
  if ((count_ + 1) * 2 > slots_.size()) grow();
  Slot& slot = slots_[probe(key.name.entry(), key.version)];
  if (slot.entry) return false;
  slot = Slot{key.name.entry(), key.version, value};
  ++count_;
  return true;
}

void ProvideTable::reserve(size_t names, size_t provides) {
  // Capacity only: the arrays are filled (and their memory touched) as names come.
  name_ends_.reserve(names);
  links_.reserve(provides);
}

void ProvideTable::record(const PackageVersion& key, InstallableUnit* unit) {
  const uint32_t id = key.name.id();
  assert(id != Name::kNoId);
  // Ids index the array directly; names skipped by the resize keep an empty chain.
  if (id >= name_ends_.size()) name_ends_.resize(id + 1);
  const uint32_t at = static_cast<uint32_t>(links_.size());
  assert(at != kEnd);
  links_.push_back(Link{unit, key.version, kEnd, kEnd});
  NameEnds& ends = name_ends_[id];
  if (ends.head == kEnd) {
    ends = NameEnds{at, at, 1};
    return;
  }
  links_[ends.tail].next_of_name = at;
  ends.tail = at;
  ++ends.count;
  // Up to the 17th provide the key's last link is found by walking the name's chain. The 17th also
  // builds the index, so from the 18th on the index alone gives the tail.
  if (ends.count <= kFewProvides + 1) {
    uint32_t last = kEnd;  // the key's last provide before this one
    for (uint32_t l = ends.head; l != at; l = links_[l].next_of_name)
      if (links_[l].version == key.version) last = l;
    if (last != kEnd) links_[last].next_of_key = at;
    if (ends.count == kFewProvides + 1) index_keys(key.name, ends);
    return;
  }
  const uint32_t k = key_index_.find(key);
  if (k == PairIndex::kAbsent) {
    key_index_.insert(key, static_cast<uint32_t>(key_ends_.size()));
    key_ends_.push_back(KeyEnds{at, at});
  } else {
    links_[key_ends_[k].tail].next_of_key = at;
    key_ends_[k].tail = at;
  }
}

void ProvideTable::index_keys(const Name& name, const NameEnds& ends) {
  // The chains of the keys are complete already; only their ends go into the index.
  for (uint32_t l = ends.head; l != kEnd; l = links_[l].next_of_name) {
    const PackageVersion key(name, links_[l].version);
    const uint32_t k = key_index_.find(key);
    if (k == PairIndex::kAbsent) {
      key_index_.insert(key, static_cast<uint32_t>(key_ends_.size()));
      key_ends_.push_back(KeyEnds{l, l});
    } else {
      key_ends_[k].tail = l;
    }
  }
}

uint32_t ProvideTable::first_of_key(const PackageVersion& key) const {
  const NameEnds& ends = ends_of(key.name);
  // Must use the same threshold as record(): the keys are in the index exactly when the count
  // exceeds 16.
  if (ends.count > kFewProvides) {
    const uint32_t k = key_index_.find(key);
    return k == PairIndex::kAbsent ? kEnd : key_ends_[k].head;
  }
  for (uint32_t l = ends.head; l != kEnd; l = links_[l].next_of_name)
    if (links_[l].version == key.version) return l;
  return kEnd;
}

// A set is filled once and later provides do not reach it, so ask for it only after the name's
// provides are recorded.
const VersionValueSet& ProvideTable::set_of(const Name& name) const {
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
  // Reached only when the key is new, so a point appears once per name in each list.
  record_version(points, key.name, key.version);
  return id;
}

void NotRemoved::add(const Name& name) {
  if (provided.count(name)) return;
  // Inserting before the recursion ends dependency cycles: if a needs b and b needs a, the second
  // visit to a returns here.
  if (!names.insert(name).second) return;
  auto it = needed_units_by_name.find(name);
  if (it == needed_units_by_name.end()) return;
  // Names every needed version depends on through a single-alternative conjunct.
  NameSet common;
  bool first = true;
  // Intersects the versions' sets: if version 1 needs b and c, and version 2 needs only c, just c
  // remains. The first version seeds the set, as an empty start would keep everything out.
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
