// Adder translation: the weighted sum as a binary number, bounded by comparators.
#include <cassert>

#include "pbtrans/pb_convert.hh"

namespace pbt {

namespace {

inline Formula at(const vec<Formula>& xs, int i) { return i < xs.size() ? xs[i] : _0_; }

void digits(Int num, vec<Formula>& out) {
  for (; num != 0; num >>= 1) out.push(num & 1 ? _1_ : _0_);
}

}  // namespace

void lte(const vec<Formula>& xs, const vec<Formula>& ys, vec<Formula>& out) {
  int n = xs.size() > ys.size() ? xs.size() : ys.size();
  for (int i = 0; i < xs.size(); i++) {
    // Position i breaks the order when xs has a one there, ys a zero, and every higher
    // position agrees.
    Formula eq = _1_;
    for (int j = i + 1; j < n; j++) eq = And(eq, ~Xor(at(xs, j), at(ys, j)));
    Formula viol = And(And(eq, xs[i]), ~at(ys, i));
    if (~viol != _1_) out.push(~viol);
  }
}

void linearAddition(const Linear& c, vec<Formula>& out) {
  if (c.lo == Int_MIN && c.hi == Int_MAX) return;  // no bound: nothing to say
  vec<Formula> ps;
  vec<Int> Cs;
  for (int i = 0; i < c.size; i++) {
    ps.push(Formula(c[i]));
    Cs.push(c(i));
  }
  Int limit = c.hi != Int_MAX ? c.hi : c.lo - 1;
  assert(limit >= 0);
  int bits = 0;
  for (Int m = limit; m > 0; m >>= 1) bits++;

  vec<Formula> sum;
  addPb(ps, Cs, sum, bits);
  if (c.lo != Int_MIN) {
    vec<Formula> d;
    digits(c.lo, d);
    lte(d, sum, out);
  }
  if (c.hi != Int_MAX) {
    vec<Formula> d;
    digits(c.hi, d);
    lte(sum, d, out);
  }
}

}  // namespace pbt
