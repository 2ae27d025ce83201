// The propagations that shrinking one core may spend. The first share is
// max(floor, effort x the propagations of the call that found the core). Once it is
// spent, one more share of floor propagations is granted at a time, up to max_shares in
// all, as long as the last tries took at least min_gain of the literals the core had
// before them: the last window tries, or, while fewer were made, the share of min_gain
// that their number is of window. A core far from minimal keeps shrinking; one that is
// near minimal stops after the first share, where each try only confirms a literal it
// needs. The further shares are small, so they buy many tries only where a try is cheap,
// in small formulas; a try cut short by the end of a share counts as one that took
// nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>

class ShrinkBudget {
public:
  ShrinkBudget(double effort, uint64_t floor, uint64_t call_props, int max_shares, int window,
               double min_gain)
      : share(floor),
        limit(std::max<uint64_t>(floor, static_cast<uint64_t>(effort * static_cast<double>(call_props)))),
        max_shares(max_shares), window(window), min_gain(min_gain) {}

  // A try that found the core at before literals and left it at after.
  void note_try(int before, int after) {
    sizes.push_back(before);
    if (static_cast<int>(sizes.size()) > window) sizes.pop_front();
    size = after;
  }

  // What is left after spent propagations (0: stop).
  uint64_t left(uint64_t spent) {
    while (spent >= limit) {
      if (shares >= max_shares || sizes.empty()) return 0;
      const double gain = static_cast<double>(sizes.front() - size);
      const double tries = static_cast<double>(sizes.size()) / static_cast<double>(window);
      if (gain <= 0 || gain < min_gain * tries * static_cast<double>(sizes.front())) return 0;
      limit += share;
      ++shares;
    }
    return limit - spent;
  }

  int shares_used() const { return shares; }

private:
  uint64_t share;
  uint64_t limit;
  int shares = 1;
  int max_shares;
  int window;
  double min_gain;
  std::deque<int> sizes;  // the core's size before each of the last tries
  int size = 0;           // and after the last one
};
