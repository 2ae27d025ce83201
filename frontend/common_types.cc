/*
 * Gives the package model its text forms, its version comparison and the intern table that names
 * live in. Interning hashes the text, probes the slot array, and on a miss copies the text into a
 * block, appends an entry and points the slot at it. Name handles, slots and printed output all go
 * back to that one entry. The slot array must have been grown before it is probed, which intern
 * does itself and find checks for.
 */
#include "frontend/common_types.hh"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace version_operators {

bool evaluate(unsigned v, Operator op, unsigned w) {
  switch (op) {
    case NONE: return true;
    case EQUAL: return v == w;
    case NOT_EQUAL: return v != w;
    case GREATER_EQUAL: return v >= w;
    case GREATER: return v > w;
    case LESS_EQUAL: return v <= w;
    case LESS: return v < w;
  }
  return false;
}

const char* to_string(Operator op) {
  // Indexed by the operator's numeric value, so the texts must stay in the order of the
  // enumeration.
  static const char* const texts[] = {"", "=", "!=", ">=", ">", "<=", "<"};
  if (op < 0 || op > 6) return nullptr;
  return texts[op];
}

}  // namespace version_operators

const char* to_string(KeepValue keep) {
  switch (keep) {
    case KEEP_NONE: return "KEEP_NONE";
    case KEEP_VERSION: return "KEEP_VERSION";
    case KEEP_PACKAGE: return "KEEP_PACKAGE";
    case KEEP_FEATURE: return "KEEP_FEATURE";
  }
  return nullptr;
}

// For "ab" this gives 97 * 5 + 98 = 583. A byte of 0x80 or more is sign-extended, so 0xC3 adds -61
// modulo 2^64. Empty text gives 0, the hash stored in empty_name.
uint64_t string_hash(const char* text, size_t length) {
  uint64_t h = 0;
  for (size_t i = 0; i < length; ++i)
    h = h * 5 + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(text[i])));
  return h;
}

namespace {
// Interning "" in a table creates a separate entry, which does not compare equal to a default
// Name.
const InternedName empty_name{"", 0, Name::kNoId, 0};
}

Name::Name() : entry_(&empty_name) {}

std::ostream& operator<<(std::ostream& out, const Name& name) { return out << name.view(); }

size_t NameTable::probe(std::string_view text, size_t h) const {
  const size_t mask = slots_.size() - 1;
  // Wraps at the end of the array: with 8 slots, hash 15 tries slot 7, then 0. Only an empty slot
  // stops a search for an absent text.
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.entry == nullptr) return i;
    if (slot.hash == h && std::string_view(slot.entry->text, slot.entry->length) == text) return i;
  }
}

void NameTable::grow(size_t slots) {
  assert((slots & (slots - 1)) == 0 && slots > slots_.size());
  std::vector<Slot, BigAllocator<Slot>> old(slots);
  // After the swap, old holds the previous slots and slots_ the larger empty array. The entries
  // are distinct, so reinserting needs only the stored hashes, no text comparison.
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.entry == nullptr) continue;
    size_t i = slot.hash & mask;
    while (slots_[i].entry != nullptr) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

const char* NameTable::store_text(std::string_view text) {
  const size_t need = text.size() + 1;
  // A text is never split: if it and its terminator do not fit, the rest of the block stays
  // unused.
  if (blocks_.empty() || block_used_ + need > blocks_.back().size()) {
    // Blocks double from 64 KiB to the huge size, so a small document stays small.
    const size_t next = blocks_.empty() ? size_t{1} << 16 : std::min(blocks_.back().size() * 2, big_memory::kHugeBytes);
    blocks_.emplace_back(std::max(need, next));
    block_used_ = 0;
  }
  char* p = blocks_.back().get() + block_used_;
  memcpy(p, text.data(), text.size());
  p[text.size()] = '\0';
  block_used_ += need;
  return p;
}

void NameTable::reserve(size_t names) {
  // With 2^18 slots, 200000 names need 400000, so one doubling to 524288 is enough.
  size_t slots = slots_.empty() ? kFirstSlots : slots_.size();
  while (slots < names * 2) slots *= 2;
  if (slots > slots_.size()) grow(slots);
}

Name NameTable::intern(std::string_view text) {
  // Growing comes before the probe because it moves the slots and would make the index i stale.
  if ((entries_.size() + 1) * 2 > slots_.size()) grow(slots_.empty() ? kFirstSlots : slots_.size() * 2);
  // At most half full: every probe ends on an empty slot.
  assert(entries_.size() * 2 < slots_.size());
  const size_t h = view_hash(text);
  const size_t i = probe(text, h);
  if (slots_[i].entry != nullptr) return Name(slots_[i].entry);
  // Taken before the entry is appended, so ids run from 0 without gaps.
  const uint32_t id = static_cast<uint32_t>(entries_.size());
  InternedName& entry = entries_.emplace_back();
  entry = InternedName{store_text(text), static_cast<uint32_t>(text.size()), id,
                       string_hash(text.data(), text.size())};
  slots_[i] = Slot{h, &entry};
  return Name(&entry);
}

Name NameTable::find(std::string_view text, bool& found) const {
  found = false;
  // With no slots the probe's mask would wrap around and index an empty array.
  if (slots_.empty()) return Name();
  const Slot& slot = slots_[probe(text, view_hash(text))];
  found = slot.entry != nullptr;
  return found ? Name(slot.entry) : Name();
}

std::string PackageVersion::to_string() const {
  return "[" + name.str() + "," + std::to_string(version) + "]";
}

namespace collection_printing {

std::ostream& print(std::ostream& out, const std::vector<PackageVersions>& list) {
  const char* sep = "";
  for (const PackageVersions& p : list) {
    out << sep << p.name;
    if (p.op != version_operators::NONE) out << version_operators::to_string(p.op) << p.version;
    sep = ", ";
  }
  return out;
}

std::ostream& print(std::ostream& out, const PackageFormula& formula) {
  // An empty alternative list prints as nothing between its separators.
  const char* sep = "";
  for (const PackageVersionsList* list : formula) {
    out << sep;
    print(out, *list);
    sep = " & ";
  }
  return out;
}

std::ostream& print(std::ostream& out, const std::vector<PackageVersion>& list) {
  const char* sep = "";
  for (const PackageVersion& p : list) {
    out << sep << p.to_string();
    sep = ", ";
  }
  return out;
}

}  // namespace collection_printing
