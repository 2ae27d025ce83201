// Conversion of a stored constraint into a reduced, shared decision diagram, largest
// coefficient at the root.
#include "pbtrans/pb_solver.hh"

namespace pbt {

namespace {

// Keys are (terms left, lower limit), both small and dense: a plain XOR of the two would
// put whole diagonals of keys into one bucket, so the parts are mixed first.
struct MemoHash {
  size_t operator()(const Pair<int, Int>& k) const {
    uint64_t h = (uint64_t)k.second * 0x9E3779B97F4A7C15ULL ^ (uint64_t)(uint32_t)k.first;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    return (size_t)(h ^ (h >> 32));
  }
};
typedef Map<Pair<int, Int>, Formula, MemoHash> BddMemo;

// The diagram of the first `size` terms, the decided ones contributing `sum` and the
// undecided ones at most `material_left`. Memoised on (size, remaining lower limit): two
// paths that leave the same lower limit share their sub-diagram.
Formula buildBDD(Linear& c, int size, Int sum, Int material_left, BddMemo& memo, int max_cost) {
  Int lower_limit = c.lo == Int_MIN ? Int_MIN : c.lo - sum;
  Int upper_limit = c.hi == Int_MAX ? Int_MAX : c.hi - sum;
  if (lower_limit <= 0 && upper_limit >= material_left) return _1_;
  if (lower_limit > material_left || upper_limit < 0) return _0_;
  if (FEnv::nodes_since_mark() > max_cost) return _undef_;

  // The remaining limit fixes the decided sum; without a lower bound only the upper one
  // tells two sums apart.
  Pair<int, Int> key(size, c.lo == Int_MIN ? upper_limit : lower_limit);
  Formula r;
  if (memo.peek(key, r)) return r;

  int i = size - 1;
  Int k = c(i);
  Lit p = c[i];
  material_left -= k;
  Int sum_if_true = sign(p) ? sum : sum + k;
  Int sum_if_false = sign(p) ? sum + k : sum;
  Formula hi = buildBDD(c, i, sum_if_true, material_left, memo, max_cost);
  if (hi == _undef_) return _undef_;
  Formula lo = buildBDD(c, i, sum_if_false, material_left, memo, max_cost);
  if (lo == _undef_) return _undef_;
  r = ITE(Formula(Lit(var(p))), hi, lo);
  memo.set(key, r);
  return r;
}

}  // namespace

Formula convertToBdd(Linear& c, int max_cost) {
  BddMemo memo;
  Int sum = 0;
  for (int i = 0; i < c.size; i++) sum += c(i);  // within range: the store checked the total
  FEnv::push_mark();
  Formula r = buildBDD(c, c.size, 0, sum, memo, max_cost);
  if (r == _undef_)
    FEnv::pop_to_mark();
  FEnv::drop_mark();
  return r;
}

}  // namespace pbt
