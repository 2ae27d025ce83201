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
    assert(count_ > 0);
    at(count_ - 1).flags |= kStartsList;
  }
  // A formula that can never hold ("false!"): one alternative list without alternatives.
  void add_empty_list();

  size_t size() const { return count_; }

  // Builds the unit's depends, conflicts and recommends from its items [lists_begin,
  // lists_end), appending to what it holds, and detaches the unit from this store.
  void build_lists(InstallableUnit& unit) override;

private:
  static constexpr uint8_t kStartsList = 1, kEmptyList = 2;
  struct Item {
    const char* text;
    uint32_t length;
    uint32_t version;
    uint8_t op;
    uint8_t kind;
    uint8_t flags;
  };
  // Items live in chunks of a fixed size, so growing never copies them.
  static constexpr size_t kChunkBits = 16;
  Item& at(size_t i) { return chunks_[i >> kChunkBits][i & ((size_t{1} << kChunkBits) - 1)]; }
  void push(const Item& item);
  const char* store_text(std::string_view text);

  NameTable& names_;
  Kind kind_ = DEPENDS;
  const char* name_ = nullptr;
  uint32_t name_length_ = 0;
  std::vector<std::unique_ptr<Item[]>> chunks_;
  size_t count_ = 0;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t block_used_ = 0, block_size_ = 0;
};
