/*
 * Packs constraints into byte blocks while stanzas are read and unpacks one unit's range on
 * demand. add_name and add write an item at the end of the last block, and build_lists walks from
 * lists_begin to lists_end, interning names and filling the unit's vectors. Writer and reader must
 * agree on the item layout byte for byte.
 */
#include "frontend/kept_lists.hh"

#include <algorithm>
#include <cstring>

uint8_t* KeptLists::reserve(size_t n) {
  if (blocks_.empty() || used_ + n > blocks_.back().size()) {
    // An item is never split across blocks: one that does not fit opens a new block, made larger
    // than the usual step if the item needs it.
    const size_t next =
        blocks_.empty() ? kFirstBlock : std::min(blocks_.back().size() * 2, big_memory::kHugeBytes);
    if (!blocks_.empty()) block_ends_.push_back(used_);
    blocks_.emplace_back(std::max(n, next));
    used_ = 0;
  }
  return blocks_.back().get() + used_;
}

void KeptLists::add_name(std::string_view name) { name_.assign(name.data(), name.size()); }

void KeptLists::add(version_operators::Operator op, uint32_t version) {
  assert(op >= 0 && op < 8);
  assert(op != version_operators::NONE || version == 0);
  // An upper bound: ten bytes of seven bits hold any 64-bit length. Only the bytes written are
  // added to used_.
  uint8_t* p = reserve(1 + 4 + 10 + name_.size());
  uint8_t* const start = p;
  *p++ = static_cast<uint8_t>(kind_ | (op << kOpShift));
  if (op != version_operators::NONE) {
    memcpy(p, &version, 4);
    p += 4;
  }
  // A length of 300 is written as 0xAC 0x02: the low seven bits (44) with the continuation bit,
  // then 300 >> 7 = 2.
  for (size_t n = name_.size();; n >>= 7) {
    if (n < 0x80) {
      *p++ = static_cast<uint8_t>(n);
      break;
    }
    *p++ = static_cast<uint8_t>(0x80 | (n & 0x7f));
  }
  memcpy(p, name_.data(), name_.size());
  p += name_.size();
  last_item_ = used_;
  used_ += static_cast<size_t>(p - start);
}

void KeptLists::add_empty_list() {
  assert(kind_ != CONFLICTS);
  uint8_t* p = reserve(1);
  *p = static_cast<uint8_t>(kind_ | kEmptyList);
  last_item_ = used_;
  ++used_;
}

void KeptLists::build_lists(InstallableUnit& unit) {
  assert(unit.lists_source == this);
  assert(unit.lists_begin <= unit.lists_end && unit.lists_end <= size());
  unit.lists_source = nullptr;
  size_t block = unit.lists_begin >> kOffsetBits;
  size_t at = unit.lists_begin & ((size_t{1} << kOffsetBits) - 1);
  const size_t end_block = unit.lists_end >> kOffsetBits;
  const size_t end_at = unit.lists_end & ((size_t{1} << kOffsetBits) - 1);
  PackageVersionsList* list = nullptr;  // the alternative list being filled
  while (block < end_block || at < end_at) {
    // A range may begin exactly at the end of a full block, when its first item opened the next
    // one.
    if (block < end_block && at == block_ends_[block]) {
      ++block;
      at = 0;
      continue;
    }
    const uint8_t* p = blocks_[block].get() + at;
    const uint8_t head = *p++;
    const Kind kind = static_cast<Kind>(head & 3);
    // For a conflict this refers to depends but is not used: that branch continues before touching
    // formula.
    PackageFormula& formula = kind == RECOMMENDS ? unit.recommends : unit.depends;
    if (head & kEmptyList) {
      formula.push_back(new PackageVersionsList());
      // The next depends or recommends constraint must therefore carry kStartsList.
      list = nullptr;
      ++at;
      continue;
    }
    const auto op = static_cast<version_operators::Operator>(head >> kOpShift);
    uint32_t version = 0;
    if (op != version_operators::NONE) {
      memcpy(&version, p, 4);
      p += 4;
    }
    size_t length = 0;
    for (unsigned shift = 0;; shift += 7) {
      const uint8_t b = *p++;
      length |= static_cast<size_t>(b & 0x7f) << shift;
      if (b < 0x80) break;
    }
    const PackageVersions constraint(names_.intern(std::string_view(reinterpret_cast<const char*>(p), length)),
                                     op, version);
    p += length;
    at = static_cast<size_t>(p - blocks_[block].get());
    if (kind == CONFLICTS) {
      unit.conflicts.push_back(constraint);
      continue;
    }
    if (head & kStartsList) {
      list = new PackageVersionsList();
      formula.push_back(list);
    }
    assert(list);
    list->push_back(constraint);
  }
}
