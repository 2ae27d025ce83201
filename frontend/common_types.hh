// The package model: the value types in which a CUDF document lives after reading.
// The grammar builds them, the model builder assembles one InstallableUnit per stanza,
// and the encoder keys its tables on PackageVersion / PackageVersions.
//
// Package names are interned: every occurrence of one name text shares one stored
// string (a NameTable entry), so names compare by identity and hash in O(1).
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/big_memory.hh"

namespace version_operators {

enum Operator : int32_t {
  NONE = 0,           // any version
  EQUAL = 1,          // "="
  NOT_EQUAL = 2,      // "!="
  GREATER_EQUAL = 3,  // ">="
  GREATER = 4,        // ">"
  LESS_EQUAL = 5,     // "<="
  LESS = 6,           // "<"
};

// Whether version v satisfies the constraint (op, w); unsigned comparisons; an operator
// outside the enumeration gives false.
bool evaluate(unsigned v, Operator op, unsigned w);

// The operator's CUDF text ("" for NONE); null for a value outside 0..6.
const char* to_string(Operator op);

}  // namespace version_operators

enum KeepValue : int32_t {
  KEEP_NONE = 0,
  KEEP_VERSION = 1,
  KEEP_PACKAGE = 2,
  KEEP_FEATURE = 3,
};

// "KEEP_NONE", ...; null for a value outside the enumeration.
const char* to_string(KeepValue keep);

// The string hash of a name: h = h * 5 + byte, each byte taken as a signed 8-bit value,
// unsigned 64-bit arithmetic with wrap-around.
uint64_t string_hash(const char* text, size_t length);
inline uint64_t string_hash(const std::string& text) { return string_hash(text.data(), text.size()); }

// Elements that never move, allocated a block at a time: one allocation per block
// instead of one per few elements, and addresses that stay valid as the list grows. The
// first block holds kFirst elements; each next one twice as many as the one before, up
// to blocks of two of big_memory's huge pages.
template <class T, size_t kFirst>
class BlockList {
public:
  BlockList() = default;
  BlockList(const BlockList&) = delete;
  BlockList& operator=(const BlockList&) = delete;
  ~BlockList() {
    for (size_t i = 0; i < blocks_.size(); ++i) {
      const size_t n = i + 1 < blocks_.size() ? blocks_[i].size() : used_;
      for (size_t j = 0; j < n; ++j) blocks_[i].get()[j].~T();
    }
  }
  // A value-initialised new element.
  T& emplace_back() {
    if (blocks_.empty() || used_ == blocks_.back().size()) {
      constexpr size_t kMost = std::max(kFirst, 2 * big_memory::kHugeBytes / sizeof(T));
      const size_t n = blocks_.empty() ? kFirst : std::min(blocks_.back().size() * 2, kMost);
      blocks_.emplace_back(n);
      used_ = 0;
    }
    T* e = new (blocks_.back().get() + used_) T();
    ++used_;
    ++size_;
    return *e;
  }
  T& back() {
    assert(size_ > 0);
    return blocks_.back().get()[used_ - 1];
  }
  size_t size() const { return size_; }

private:
  std::vector<BigArray<T>> blocks_;
  size_t used_ = 0;  // elements of the last block
  size_t size_ = 0;
};

// One stored name: its text, its string hash (computed once) and its dense id, the
// position of the name in its table (tables indexed by name use it).
struct InternedName {
  const char* text;  // zero-terminated, in the table's text blocks
  uint32_t length;
  uint32_t id;
  uint64_t hash;
};

// A handle on an interned name. Two Names are equal exactly when they refer to the same
// stored entry, so names must come from one NameTable to compare as expected.
// A default Name is the empty name (a process-wide entry of its own).
class Name {
public:
  Name();
  explicit Name(const InternedName* entry) : entry_(entry) {}

  std::string str() const { return std::string(entry_->text, entry_->length); }
  std::string_view view() const { return std::string_view(entry_->text, entry_->length); }
  const char* c_str() const { return entry_->text; }
  size_t size() const { return entry_->length; }
  bool empty() const { return entry_->length == 0; }
  uint64_t hash() const { return entry_->hash; }
  // Dense id within its table; the default (empty) Name has kNoId.
  uint32_t id() const { return entry_->id; }
  static constexpr uint32_t kNoId = 0xffffffffu;
  const InternedName* entry() const { return entry_; }

  bool operator==(const Name& o) const { return entry_ == o.entry_; }
  bool operator!=(const Name& o) const { return entry_ != o.entry_; }

private:
  const InternedName* entry_;
};

std::ostream& operator<<(std::ostream& out, const Name& name);

// The intern table: one stored name per distinct text. Entries never move and live as
// long as the table (the grammar's table lives until the process ends).
class NameTable {
public:
  NameTable() = default;
  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;

  // The stored name for this text, created on first sight. The text is copied.
  Name intern(std::string_view text);
  // The stored name for this text, or the default (empty) Name with found = false.
  Name find(std::string_view text, bool& found) const;
  size_t size() const { return entries_.size(); }
  // Room in the index for this many names without growing.
  void reserve(size_t names);

private:
  // The interning index: open addressing with linear probing over a power-of-two array
  // of (full hash, entry) slots, at most half full, sized from the start for a full
  // distribution's names (it is never iterated, so its size changes no order). Each probe compares the stored hash
  // before touching the entry's text, so a lookup usually costs one cache line. Slots are
  // placed by the library's string hash, not string_hash, whose h*5+c folds similar names
  // (Debian's "lib...%3aamd64" by the thousand) together. The index is never iterated.
  struct Slot {
    size_t hash = 0;
    const InternedName* entry = nullptr;  // null: an empty slot
  };
  static size_t view_hash(std::string_view s) { return std::hash<std::string_view>()(s); }
  // The slot holding this text, or the empty slot where it would go.
  size_t probe(std::string_view text, size_t h) const;
  static constexpr size_t kFirstSlots = size_t{1} << 18;
  // Moves every entry into a new array of `slots` slots (a power of two, larger).
  void grow(size_t slots);
  // The texts live in large blocks, so interning a name costs no allocation of its own.
  const char* store_text(std::string_view text);
  BlockList<InternedName, 4096> entries_;
  std::vector<BigArray<char>> blocks_;
  size_t block_used_ = 0;
  std::vector<Slot, BigAllocator<Slot>> slots_;
};

// A (name, version) pair: a concrete package version or a provided feature
// (version 0 for a feature provided without a version).
struct PackageVersion {
  Name name;
  uint32_t version = 0;
  uint64_t hash = 0;  // computed once at construction, never changed

  PackageVersion() : hash(key_hash(name, 0)) {}
  explicit PackageVersion(Name n) : name(n), version(0), hash(key_hash(n, 0)) {}
  PackageVersion(Name n, uint32_t v) : name(n), version(v), hash(key_hash(n, v)) {}

  // Mixes the name's id with the version. Not the name's string hash: names that differ
  // only in their last characters (n1 .. n20000) share a few thousand string hashes, and
  // a version xored into one collides with the neighbouring names' versions, so the
  // tables of a large universe ended up with chains of a hundred keys.
  static uint64_t key_hash(Name n, uint32_t v) {
    uint64_t h = (uint64_t{n.id()} << 32 | v) * 0x9e3779b97f4a7c15ull;
    return h ^ (h >> 31);
  }

  // "[" name "," version "]"
  std::string to_string() const;
};

// A (name, operator, version) constraint of a dependency, conflict or request list.
// The version is 0 whenever the operator is NONE (the grammar guarantees it).
struct PackageVersions {
  Name name;
  version_operators::Operator op = version_operators::NONE;
  uint32_t version = 0;

  PackageVersions() = default;
  PackageVersions(Name n, version_operators::Operator o, uint32_t v) : name(n), op(o), version(v) {}
};

typedef std::vector<PackageVersions> PackageVersionsList;  // one list of alternatives
typedef std::vector<PackageVersionsList*> PackageFormula;   // a conjunction of alternative lists

struct InstallableUnit;

// Where a unit's depends, conflicts and recommends wait until someone needs them.
class ListSource {
public:
  virtual ~ListSource() {}
  // Appends the kept lists to the unit's vectors and clears its lists_source.
  virtual void build_lists(InstallableUnit& unit) = 0;
};

// One package version of the universe. Created zero-filled by the model builder, which
// owns it; the encoder keeps pointers to it. The unit owns its alternative lists, its
// size and attribute arrays and the attribute texts: they go with it (in the program the
// builder, and so every unit, lives until the process ends).
struct InstallableUnit {
  InstallableUnit() = default;
  InstallableUnit(const InstallableUnit&) = delete;
  InstallableUnit& operator=(const InstallableUnit&) = delete;
  ~InstallableUnit() {
    for (PackageVersionsList* list : depends) delete list;
    for (PackageVersionsList* list : recommends) delete list;
    delete[] sizes;
    if (attrs != nullptr)
      for (uint32_t i = 0; i < attr_count; ++i) free(attrs[i]);
    delete[] attrs;
  }

  Name name;
  bool installed = false;
  uint32_t version = 0;
  std::vector<PackageVersion> provides;
  std::vector<PackageVersions> conflicts;
  // Empty: no dependency. One empty alternative list: never satisfiable.
  PackageFormula depends;
  PackageFormula recommends;
  KeepValue keep = KEEP_NONE;
  uint32_t attr_count = 0;  // entries of attrs (each a malloc'd text or null); beside keep, in its padding
  // One entry per registered size name (PropertyNames::sizes), 0 where the stanza has no value;
  // null when the stanza has no size property at all.
  int64_t* sizes = nullptr;
  // One entry per registered attribute name (PropertyNames::attrs), null where the stanza has no
  // value; null when the stanza has no attribute at all.
  char** attrs = nullptr;
  // Set by the encoder: the unit belongs to the sliced problem, and its variable id.
  bool needed = false;
  uint32_t var = 0;
  // Non-null while the reader keeps the depends, conflicts and recommends back (items
  // [lists_begin, lists_end) of the source): they are empty until complete() runs.
  ListSource* lists_source = nullptr;
  size_t lists_begin = 0, lists_end = 0;

  // Makes depends, conflicts and recommends whole; cheap once they are.
  void complete() {
    if (lists_source) lists_source->build_lists(*this);
  }
};

struct hash_package_version {
  size_t operator()(const PackageVersion& p) const { return p.hash; }
};

struct eq_package_version {
  bool operator()(const PackageVersion& a, const PackageVersion& b) const {
    return a.version == b.version && a.name == b.name;
  }
};

struct hash_package_versions {
  size_t operator()(const PackageVersions& p) const {
    return p.name.hash() ^ static_cast<uint64_t>(static_cast<uint32_t>(p.op) ^ p.version);
  }
};

struct eq_package_versions {
  bool operator()(const PackageVersions& a, const PackageVersions& b) const {
    return a.op == b.op && (a.op == version_operators::NONE || a.version == b.version) &&
           a.name == b.name;
  }
};

// Orders unit pointers by version, ascending.
struct InstallableUnitCmp {
  bool operator()(const InstallableUnit* a, const InstallableUnit* b) const {
    return a->version < b->version;
  }
};

namespace collection_printing {
// name[op version], ... separated by ", "
std::ostream& print(std::ostream& out, const std::vector<PackageVersions>& list);
// alternative lists separated by " & "
std::ostream& print(std::ostream& out, const PackageFormula& formula);
// [name,version], ... separated by ", "
std::ostream& print(std::ostream& out, const std::vector<PackageVersion>& list);
}  // namespace collection_printing
