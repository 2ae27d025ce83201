// The depends, conflicts and recommends lines of every stanza, kept as the grammar read
// them until a unit is needed. Most units of a distribution never reach the encoder's
// slice, so their lists are never built: a kept item is a name text (not interned), an
// operator and a version, in flat arrays that grow in large steps. Building a unit's
// lists from its items gives exactly the vectors the grammar would have built: the same
// order, the same interned names, one alternative list per conjunct.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/common_types.hh"

class KeptLists : public ListSource {
public:
  enum Kind : uint8_t { DEPENDS, CONFLICTS, RECOMMENDS };

  explicit KeptLists(NameTable& names) : names_(names) {}
  KeptLists(const KeptLists&) = delete;
  KeptLists& operator=(const KeptLists&) = delete;

  // The next items belong to a line of this kind.
  void begin_line(Kind kind) { kind_ = kind; }
  // The name of the next constraint: copied at once (the grammar's token texts are views
  // that the next token replaces).
  void add_name(std::string_view name);
  // One constraint of the line, on the name given last.
  void add(version_operators::Operator op, uint32_t version);
  // The constraint just added begins a new alternative list.
  void start_list_at_last() {
    assert(!blocks_.empty());
    blocks_.back().get()[last_item_] |= kStartsList;
  }
  // A formula that can never hold ("false!"): one alternative list without alternatives.
  void add_empty_list();

  // The position after the last item: a unit's items lie between two positions.
  size_t size() const { return (blocks_.empty() ? 0 : (blocks_.size() - 1) << kOffsetBits) | used_; }

  // Builds the unit's depends, conflicts and recommends from its items [lists_begin,
  // lists_end), appending to what it holds, and detaches the unit from this store.
  void build_lists(InstallableUnit& unit) override;

private:
  // An item is a head byte (kind, flags, operator), the version (4 bytes, only with an
  // operator), the name's length (7 bits a byte, low first) and the name's text. Items
  // follow each other in blocks; a position is (block << kOffsetBits) | offset.
  static constexpr uint8_t kStartsList = 1 << 2, kEmptyList = 1 << 3;
  static constexpr unsigned kOpShift = 4;
  static constexpr unsigned kOffsetBits = 32;
  // Blocks double from kFirstBlock to big_memory's huge size, so a small document stays small.
  static constexpr size_t kFirstBlock = size_t{1} << 16;
  // Room for n more bytes at the end of the last block.
  uint8_t* reserve(size_t n);

  NameTable& names_;
  Kind kind_ = DEPENDS;
  std::string name_;       // the name given last (its token text is gone by add)
  size_t last_item_ = 0;   // position of the last item's head byte in its block
  std::vector<BigArray<uint8_t>> blocks_;
  std::vector<size_t> block_ends_;  // bytes used in each full block
  size_t used_ = 0;  // of the last block
};
