#include "frontend/kept_lists.hh"

#include <algorithm>
#include <cstring>

void KeptLists::push(const Item& item) {
  const size_t chunk = count_ >> kChunkBits;
  if (chunk == chunks_.size()) chunks_.emplace_back(new Item[size_t{1} << kChunkBits]);
  at(count_) = item;
  ++count_;
}

const char* KeptLists::store_text(std::string_view text) {
  if (block_used_ + text.size() > block_size_) {
    block_size_ = std::max(text.size(), size_t{1} << 20);
    blocks_.emplace_back(new char[block_size_]);
    block_used_ = 0;
  }
  char* p = blocks_.back().get() + block_used_;
  memcpy(p, text.data(), text.size());
  block_used_ += text.size();
  return p;
}

void KeptLists::add_name(std::string_view name) {
  // The grammar's lexemes are bounded far below 4 GiB.
  assert(name.size() <= 0xffffffffu);
  name_ = store_text(name);
  name_length_ = static_cast<uint32_t>(name.size());
}

void KeptLists::add(version_operators::Operator op, uint32_t version) {
  assert(name_);
  push(Item{name_, name_length_, version, static_cast<uint8_t>(op), kind_, 0});
}

void KeptLists::add_empty_list() { push(Item{nullptr, 0, 0, 0, kind_, kEmptyList}); }

void KeptLists::build_lists(InstallableUnit& unit) {
  assert(unit.lists_source == this);
  assert(unit.lists_begin <= unit.lists_end && unit.lists_end <= count_);
  unit.lists_source = nullptr;
  PackageVersionsList* list = nullptr;  // the alternative list being filled
  for (size_t i = unit.lists_begin; i < unit.lists_end; ++i) {
    const Item& item = at(i);
    PackageFormula& formula = item.kind == RECOMMENDS ? unit.recommends : unit.depends;
    if (item.flags & kEmptyList) {
      assert(item.kind != CONFLICTS);
      formula.push_back(new PackageVersionsList());
      list = nullptr;
      continue;
    }
    const PackageVersions constraint(names_.intern(std::string_view(item.text, item.length)),
                                     static_cast<version_operators::Operator>(item.op), item.version);
    if (item.kind == CONFLICTS) {
      unit.conflicts.push_back(constraint);
      continue;
    }
    if (item.flags & kStartsList) {
      list = new PackageVersionsList();
      formula.push_back(list);
    }
    assert(list);
    list->push_back(constraint);
  }
}
