// The registries that hand out and remember the encoder's Boolean variables: one per
// needed package version or feature version (PackageVersionVariables) and one per
// interval condition (IntervalVariables), plus the small multi-map helpers that fill
// the encoder's lookup tables. Every id is ++top_id of the run's IDManager.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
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

// (name, version) -> a 32-bit value, for tables that are only looked up, never iterated:
// open addressing with linear probing over a power-of-two array, at most half full.
class PairIndex {
public:
  static constexpr uint32_t kAbsent = 0xffffffffu;
  // The value stored for the key, or kAbsent.
  uint32_t find(const PackageVersion& key) const;
  // Stores value for a key not yet present (asserted); returns false when it was present.
  bool insert(const PackageVersion& key, uint32_t value);
  size_t size() const { return count_; }

private:
  struct Slot {
    const InternedName* entry = nullptr;  // null: an empty slot
    uint32_t version = 0;
    uint32_t value = 0;
  };
  static size_t slot_hash(const InternedName* e, uint32_t v) {
    uint64_t h = reinterpret_cast<uintptr_t>(e) * 0x9e3779b97f4a7c15ull ^ (uint64_t{v} * 0xc2b2ae3d27d4eb4full);
    return static_cast<size_t>(h ^ (h >> 29));
  }
  size_t probe(const InternedName* e, uint32_t v) const;
  void grow();
  std::vector<Slot> slots_;
  size_t count_ = 0;
};

// Lists that only grow at their end, all kept as chains through one array, so a new list
// or a new element costs no allocation of its own. A list is walked in append order.
template <class T>
class ChainedLists {
public:
  static constexpr uint32_t kEnd = 0xffffffffu;
  struct Link {
    T value;
    uint32_t next;
  };
  class Range {
  public:
    class iterator {
    public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = T;
      using difference_type = std::ptrdiff_t;
      using pointer = const T*;
      using reference = const T&;
      iterator(const std::vector<Link>* links, uint32_t at) : links_(links), at_(at) {}
      const T& operator*() const { return (*links_)[at_].value; }
      iterator& operator++() {
        at_ = (*links_)[at_].next;
        return *this;
      }
      bool operator==(const iterator& o) const { return at_ == o.at_; }
      bool operator!=(const iterator& o) const { return at_ != o.at_; }

    private:
      const std::vector<Link>* links_;
      uint32_t at_;
    };
    Range(const std::vector<Link>* links, uint32_t head) : links_(links), head_(head) {}
    iterator begin() const { return iterator(links_, head_); }
    iterator end() const { return iterator(links_, kEnd); }
    bool empty() const { return head_ == kEnd; }

  private:
    const std::vector<Link>* links_;
    uint32_t head_;
  };

  size_t size() const { return ends_.size(); }
  uint32_t add_list() {
    ends_.push_back({kEnd, kEnd});
    return static_cast<uint32_t>(ends_.size() - 1);
  }
  void append(uint32_t list, const T& value) {
    const uint32_t at = static_cast<uint32_t>(links_.size());
    links_.push_back(Link{value, kEnd});
    Ends& e = ends_[list];
    if (e.tail == kEnd)
      e.head = at;
    else
      links_[e.tail].next = at;
    e.tail = at;
  }
  Range of(uint32_t list) const { return Range(&links_, list < ends_.size() ? ends_[list].head : kEnd); }

private:
  struct Ends {
    uint32_t head, tail;
  };
  std::vector<Ends> ends_;
  std::vector<Link> links_;
};

typedef ChainedLists<InstallableUnit*>::Range UnitRange;
typedef ChainedLists<uint32_t>::Range VersionRange;

// For each provided (name, version): the units that provide it, in the order they were
// recorded. Only looked up.
class ProviderTable {
public:
  void record(const PackageVersion& key, InstallableUnit* unit) {
    uint32_t list = index_.find(key);
    if (list == PairIndex::kAbsent) {
      list = lists_.add_list();
      index_.insert(key, list);
    }
    lists_.append(list, unit);
  }
  // Empty when no unit provides the key.
  UnitRange find(const PackageVersion& key) const { return lists_.of(index_.find(key)); }

private:
  PairIndex index_;
  ChainedLists<InstallableUnit*> lists_;
};

// For each name that some unit provides: the provided versions (0 for an unversioned
// provide) in the order they were recorded, repeats kept, by the name's id. set_of gives
// them as the hash set that inserting this same sequence builds, so a walk over it visits
// the versions in the order the encoder has always used.
class ProvidedVersions {
public:
  void record(const Name& name, uint32_t version);
  bool count(const Name& name) const { return !find(name).empty(); }
  // Empty when the name is not provided.
  VersionRange find(const Name& name) const {
    return lists_.of(name.id() < list_of_name_.size() ? list_of_name_[name.id()] : ChainedLists<uint32_t>::kEnd);
  }
  // Built on first use; stays valid (the cache is node-based).
  const VersionValueSet& set_of(const Name& name) const;

private:
  std::vector<uint32_t> list_of_name_;  // by name id; kEnd: not provided
  ChainedLists<uint32_t> lists_;
  mutable NameMap<VersionValueSet> sets_;
};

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

