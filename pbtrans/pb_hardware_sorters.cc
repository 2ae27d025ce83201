// Odd-even merge sorting on formulas: a comparator of a and b gives (a or b, a and b), so
// true entries move to the front.
#include <cassert>

#include "pbtrans/pb_hardware.hh"

namespace pbt {

namespace {

inline void comparator(Formula& a, Formula& b) {
  Formula hi = Or(a, b), lo = And(a, b);
  a = hi;
  b = lo;
}

}  // namespace

bool oddEvenMerge(vec<Formula>& fs, int begin, int end, int max_nodes) {
  int n = end - begin;
  assert(n >= 2 && (n & (n - 1)) == 0);
  if (FEnv::nodes_since_mark() > max_nodes) return false;
  if (n == 2) {
    comparator(fs[begin], fs[begin + 1]);
    return true;
  }
  // Merge the even and the odd positions separately, interleave, then one layer of
  // comparators between neighbours fixes the order.
  vec<Formula> tmp;
  for (int i = 0; i < n; i += 2) tmp.push(fs[begin + i]);
  for (int i = 1; i < n; i += 2) tmp.push(fs[begin + i]);
  if (!oddEvenMerge(tmp, 0, n / 2, max_nodes) || !oddEvenMerge(tmp, n / 2, n, max_nodes)) return false;
  for (int j = 0; j < n / 2; j++) {
    fs[begin + 2 * j] = tmp[j];
    fs[begin + 2 * j + 1] = tmp[n / 2 + j];
  }
  for (int i = 1; i + 1 < n; i += 2) comparator(fs[begin + i], fs[begin + i + 1]);
  return true;
}

bool oddEvenSort(vec<Formula>& fs, int max_nodes) {
  int n = fs.size();
  int p = 1;
  while (p < n) p *= 2;
  fs.growTo(p, _0_);
  for (int c = 1; c < p; c *= 2)
    for (int d = 0; d + 2 * c <= p; d += 2 * c)
      if (!oddEvenMerge(fs, d, d + 2 * c, max_nodes)) return false;
  fs.shrink(p - n);  // the padding is false and sorts to the end
  return true;
}

}  // namespace pbt
