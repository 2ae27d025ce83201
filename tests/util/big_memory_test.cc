// The large-array memory: mapped arrays past the huge-page size keep their contents as a
// vector grows through them, block lists keep addresses and destroy what they made, and
// the arena hands out aligned, disjoint pieces.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "frontend/common_types.hh"
#include "util/big_memory.hh"

TEST(BigMemory, VectorGrowsThroughMappedSizesIntact) {
  std::vector<uint64_t, BigAllocator<uint64_t>> v;
  const size_t n = 3 * big_memory::kHugeBytes / sizeof(uint64_t) + 17;  // past several huge pages
  for (size_t i = 0; i < n; ++i) v.push_back(i * 0x9e3779b97f4a7c15ull);
  for (size_t i = 0; i < n; i += 997) ASSERT_EQ(v[i], i * 0x9e3779b97f4a7c15ull) << i;
  EXPECT_EQ(v.back(), (n - 1) * 0x9e3779b97f4a7c15ull);
  v.resize(5);
  v.shrink_to_fit();
  EXPECT_EQ(v[4], 4 * 0x9e3779b97f4a7c15ull);
}

namespace {
struct Tracker {
  static int live;
  Tracker() { ++live; }
  ~Tracker() { --live; }
};
int Tracker::live = 0;
// Like a unit: no constructor of its own, so a value-initialised one starts zero-filled.
struct Counted {
  Tracker tracker;
  std::string text = "x";
  uint64_t zero;
};
}  // namespace

TEST(BigMemory, BlockListKeepsAddressesAndDestroysItsElements) {
  {
    BlockList<Counted, 4> list;
    std::vector<Counted*> seen;
    for (int i = 0; i < 300000; ++i) {
      Counted& c = list.emplace_back();
      EXPECT_EQ(c.zero, 0u);
      c.text = std::to_string(i);
      seen.push_back(&c);
      ASSERT_EQ(&list.back(), &c);
    }
    EXPECT_EQ(list.size(), 300000u);
    EXPECT_EQ(Tracker::live, 300000);
    for (int i = 0; i < 300000; i += 1234) ASSERT_EQ(seen[i]->text, std::to_string(i));
  }
  EXPECT_EQ(Tracker::live, 0);
}

TEST(BigMemory, ArenaPiecesAreAlignedAndDisjoint) {
  Arena arena;
  std::set<std::pair<uintptr_t, uintptr_t>> pieces;
  const size_t sizes[] = {1, 3, 8, 24, 48, 200, 70000, 5};
  for (int round = 0; round < 2000; ++round)
    for (size_t bytes : sizes) {
      const size_t align = bytes >= 8 ? 8 : 1;
      auto* p = static_cast<unsigned char*>(arena.allocate(bytes, align));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
      memset(p, 0xab, bytes);
      pieces.emplace(reinterpret_cast<uintptr_t>(p), reinterpret_cast<uintptr_t>(p) + bytes);
    }
  uintptr_t last_end = 0;
  for (const auto& piece : pieces) {
    ASSERT_GE(piece.first, last_end);
    last_end = piece.second;
  }
}
