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
  std::vector<Slot, BigAllocator<Slot>> slots_;
  size_t count_ = 0;
};

// What the units provide, by provided name: for each name its provides in the order they
// were recorded (repeats kept), and for each (name, version) the units that provide it,
// in that same order. Every provide is one link of one array, chained twice: through the
// provides of its name and through those of its (name, version). Most names are provided
// once or a few times; a key is found by walking its name's chain. A name with more than
// kFewProvides provides gets its keys into an index as well, so a name provided in
// thousands of versions costs no quadratic search.
class ProvideTable {
public:
  static constexpr uint32_t kEnd = 0xffffffffu;
  static constexpr uint32_t kFewProvides = 16;

private:
  struct Link {
    InstallableUnit* unit;
    uint32_t version;
    uint32_t next_of_name;  // the next provide of the same name
    uint32_t next_of_key;   // the next provide of the same (name, version)
  };
  typedef std::vector<Link, BigAllocator<Link>> Links;
  // Walks one of the two chains, yielding one field of every link.
  template <class Value, Value Link::*field, uint32_t Link::*next>
  class Chain {
  public:
    class iterator {
    public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = Value;
      using difference_type = std::ptrdiff_t;
      using pointer = const Value*;
      using reference = const Value&;
      iterator(const Links* links, uint32_t at) : links_(links), at_(at) {}
      const Value& operator*() const { return (*links_)[at_].*field; }
      iterator& operator++() {
        at_ = (*links_)[at_].*next;
        return *this;
      }
      bool operator==(const iterator& o) const { return at_ == o.at_; }
      bool operator!=(const iterator& o) const { return at_ != o.at_; }

    private:
      const Links* links_;
      uint32_t at_;
    };
    Chain(const Links* links, uint32_t head) : links_(links), head_(head) {}
    iterator begin() const { return iterator(links_, head_); }
    iterator end() const { return iterator(links_, kEnd); }
    bool empty() const { return head_ == kEnd; }

  private:
    const Links* links_;
    uint32_t head_;
  };

public:
  typedef Chain<uint32_t, &Link::version, &Link::next_of_name> VersionRange;
  typedef Chain<InstallableUnit*, &Link::unit, &Link::next_of_key> UnitRange;

  void record(const PackageVersion& key, InstallableUnit* unit);
  // Room for about this many names and provides (a hint; the table grows past it).
  void reserve(size_t names, size_t provides);
  // The provided versions of the name, repeats kept; empty when the name is not provided.
  VersionRange find(const Name& name) const { return VersionRange(&links_, ends_of(name).head); }
  bool count(const Name& name) const { return ends_of(name).head != kEnd; }
  // The providers of the key; empty when no unit provides it.
  UnitRange providers(const PackageVersion& key) const { return UnitRange(&links_, first_of_key(key)); }
  // The provided versions as the hash set that inserting the name's sequence builds, so
  // a walk over it visits the versions in the order the encoder has always used. Built
  // on first use; stays valid (the cache is node-based).
  const VersionValueSet& set_of(const Name& name) const;

private:
  struct NameEnds {
    uint32_t head = kEnd, tail = kEnd, count = 0;
  };
  struct KeyEnds {
    uint32_t head, tail;
  };
  const NameEnds& ends_of(const Name& name) const {
    static const NameEnds none;
    return name.id() < name_ends_.size() ? name_ends_[name.id()] : none;
  }
  uint32_t first_of_key(const PackageVersion& key) const;
  // Indexes every key of the name (which has just passed kFewProvides).
  void index_keys(const Name& name, const NameEnds& ends);

  Links links_;
  std::vector<NameEnds, BigAllocator<NameEnds>> name_ends_;  // by name id
  PairIndex key_index_;              // keys of the names with many provides -> key_ends_
  std::vector<KeyEnds> key_ends_;
  mutable NameMap<VersionValueSet> sets_;
};

typedef ProvideTable::UnitRange UnitRange;
typedef ProvideTable::VersionRange VersionRange;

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

