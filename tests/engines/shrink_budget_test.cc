// How long a core's shrinking may go on: the first share always, each further share only
// while the last tries took enough of the core away (a tenth over a window of tries, or
// the same pace over fewer), never more than the shares allowed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engines/shrink_budget.hh"

namespace {

// One try a share, each a share long, the core at start literals; after[k] is its size
// after try k, and after the last one no try takes anything. Returns the shares granted.
int shares_granted(int start, const std::vector<int>& after, int max_shares, int window) {
  const uint64_t share = 1000;
  ShrinkBudget budget(1.0, share, 0, max_shares, window, 0.1);
  uint64_t spent = 0;
  int size = start;
  for (std::size_t k = 0;; ++k) {
    const uint64_t left = budget.left(spent);
    if (left == 0) return budget.shares_used();
    EXPECT_EQ(left, share);
    spent += left;
    const int next = k < after.size() ? after[k] : size;
    budget.note_try(size, next);
    size = next;
  }
}

TEST(ShrinkBudget, FurtherSharesOnlyWhileTheLastTriesKeepThePace) {
  std::vector<int> steady;  // two literals a try
  for (int size = 98; size > 40; size -= 2) steady.push_back(size);
  const struct {
    const char* what;
    int start;
    std::vector<int> after;
    int max_shares;
    int window;
    int granted;
  } rows[] = {
      {"near minimal: the first try keeps its literal", 100, {}, 16, 8, 1},
      {"one literal of a hundred is below the pace", 100, {99}, 16, 8, 1},
      {"two are above it, but not two in two tries", 100, {98}, 16, 8, 2},
      {"a tenth at once lasts the window", 100, {90}, 16, 8, 9},
      {"a short window forgets it sooner", 100, {90}, 16, 2, 3},
      {"a steady pace goes on to the limit", 100, steady, 16, 8, 16},
      {"shrinking on, up to the limit", 1000, {800, 600, 400, 200, 100, 50}, 4, 8, 4},
      {"one share allowed", 1000, {500}, 1, 8, 1},
  };
  for (const auto& r : rows)
    EXPECT_EQ(shares_granted(r.start, r.after, r.max_shares, r.window), r.granted) << r.what;
}

TEST(ShrinkBudget, TheFirstShareIsTheEffortTimesTheCallWithAFloorTheOthersTheFloor) {
  EXPECT_EQ(ShrinkBudget(1.0, 20000, 5000, 1, 8, 0.1).left(0), 20000u);
  EXPECT_EQ(ShrinkBudget(2.0, 20000, 50000, 1, 8, 0.1).left(0), 100000u);
  EXPECT_EQ(ShrinkBudget(1.0, 20000, 50000, 1, 8, 0.1).left(30000), 20000u);
  EXPECT_EQ(ShrinkBudget(1.0, 20000, 50000, 16, 8, 0.1).left(50000), 0u);
  ShrinkBudget budget(1.0, 20000, 50000, 16, 8, 0.1);
  budget.note_try(100, 50);
  EXPECT_EQ(budget.left(50000), 20000u);
  EXPECT_EQ(budget.left(60000), 10000u);
}

}  // namespace
