// Full adders and the column-wise binary sum of weighted formulas.
#include <cassert>

#include "pbtrans/pb_hardware.hh"
#include "pbtrans/pb_solver.hh"

namespace pbt {

namespace {

// The equivalence node of two distinct, unsigned, non-constant bases.
Formula equivNode(Formula a, Formula b) {
  // Callers fold the signs into the result themselves; ordering the bases gives both argument
  // orders one node.
  assert(!sign(a) && !sign(b) && a != b);
  if (b < a) {
    Formula t = a;
    a = b;
    b = t;
  }
  return FEnv::newS_helper(FEnv::NodeData{0, toInt(a) | 1, toInt(b)}, false);
}

inline Formula at(const vec<Formula>& xs, int i) { return i < xs.size() ? xs[i] : _0_; }

}  // namespace

Formula Xor(Formula a, Formula b) {
  if (a == _0_) return b;
  if (b == _0_) return a;
  if (a == _1_) return ~b;
  if (b == _1_) return ~a;
  if (a == b) return _0_;
  if (a == ~b) return _1_;
  // Each negated operand flips an exclusive or once, so two signs cancel: Xor(~a, b) is the plain
  // equivalence node, Xor(~a, ~b) its negation.
  return ~equivNode(unsign(a), unsign(b)) ^ (sign(a) != sign(b));
}

Formula fa_sum(Formula x, Formula y, Formula z) {
  bool p = sign(x) ^ sign(y) ^ sign(z);
  Formula in[3] = {unsign(x), unsign(y), unsign(z)};
  Formula b[3];
  int n = 0;
  for (Formula f : in) {
    // unsign turns _0_ into _1_, so a false constant flips p twice, here and through its sign, and
    // changes nothing.
    if (f == _1_)  // a constant: true flips the parity, false (already counted by its sign) too
      p = !p;
    else
      b[n++] = f;
  }
  // Ascending, so that equal bases sit side by side and cancel in pairs.
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++)
      if (b[j] < b[i]) {
        Formula t = b[i];
        b[i] = b[j];
        b[j] = t;
      }
  // With n == 2 the copied b[2] was never filled, but n drops to 0 and it is not read.
  if (n >= 2 && b[0] == b[1]) {
    b[0] = b[2];
    n -= 2;
  } else if (n == 3 && b[1] == b[2]) {
    n = 1;
  }
  switch (n) {
    case 0: return p ? _1_ : _0_;
    case 1: return b[0] ^ p;
    case 2: return ~equivNode(b[0], b[1]) ^ p;
    default: return FEnv::newS_helper(FEnv::NodeData{toInt(b[0]) | 2, toInt(b[1]), toInt(b[2])}, p);
  }
}

Formula fa_carry(Formula x, Formula y, Formula z) {
  if (x == _0_) return And(y, z);
  if (x == _1_) return Or(y, z);
  if (y == _0_) return And(x, z);
  if (y == _1_) return Or(x, z);
  if (z == _0_) return And(x, y);
  if (z == _1_) return Or(x, y);
  // Two equal inputs decide the majority; two opposite ones cancel and leave it to the third.
  if (x == y) return x;
  if (z == x || z == y) return z;
  if (x == ~y) return z;
  if (x == ~z) return y;
  if (y == ~z) return x;
  // Majority commutes with negating all three: the largest operand is stored unsigned.
  Formula f[3] = {x, y, z};
  for (int i = 0; i < 3; i++)
    for (int j = i + 1; j < 3; j++)
      if (f[j] < f[i]) {
        Formula t = f[i];
        f[i] = f[j];
        f[j] = t;
      }
  bool s = sign(f[2]);
  // For sorted operands a, b, ~c this stores ~a, ~b, c under a negated handle. The tags 2 and 1
  // mark a carry; fa_sum leaves d1 untagged.
  return FEnv::newS_helper(FEnv::NodeData{toInt(f[0] ^ s) | 2, toInt(f[1] ^ s) | 1, toInt(unsign(f[2]))}, s);
}

// Coefficients 5 and 3 cost 2 + 2 = 4, the number of entries addPb first puts into its columns.
int estimatedAdderCost(const Linear& c) {
  int cost = 0;
  for (int i = 0; i < c.size; i++) cost += __builtin_popcountll((unsigned long long)c.coefs()[i]);
  return cost;
}

// out is cleared before the inputs are read, so it must be neither xs nor ys.
void rippleAdder(const vec<Formula>& xs, const vec<Formula>& ys, vec<Formula>& out) {
  out.clear();
  Formula c = _0_;
  int n = xs.size() > ys.size() ? xs.size() : ys.size();
  for (int i = 0; i < n; i++) {
    Formula x = at(xs, i), y = at(ys, i);
    out.push(fa_sum(x, y, c));
    c = fa_carry(x, y, c);
  }
  // The last carry is the top bit. Constant false bits above the highest useful one are then
  // trimmed, so a zero sum is an empty vector.
  out.push(c);
  while (out.size() > 0 && out.last() == _0_) out.pop();
}

// Coefficients must not be negative, since their raw bits fill the columns. If none is positive,
// nothing is appended. For 5a + 3b with bits = 3, the columns start as {a, b}, {b}, {a}; the
// carries end in a fourth column holding a and b, the overflow bit for the sum 8.
void addPb(const vec<Formula>& ps, const vec<Int>& Cs, vec<Formula>& out, int bits) {
  assert(ps.size() == Cs.size());
  Int max = -1;
  for (int i = 0; i < Cs.size(); i++)
    if (Cs[i] > max) max = Cs[i];
  if (max < 1) return;

  vec<vec<Formula>> columns;
  for (Int m = max; m != 0; m >>= 1) columns.push();
  for (int l = 0; l < columns.size(); l++)
    for (int i = 0; i < ps.size(); i++)
      if ((Cs[i] >> l) & 1) columns[l].push(ps[i]);

  vec<Formula> carries;
  for (int m = 0; m < columns.size(); m++) {
    if (m == bits) {
      // Everything from here up only tells whether the sum reaches 2^bits.
      Formula overflow = _0_;
      // The bits already output stay below 2^bits in total and each entry here weighs at least
      // that much, so one true entry is enough.
      for (int l = bits; l < columns.size(); l++)
        for (int i = 0; i < columns[l].size(); i++) overflow = Or(overflow, columns[l][i]);
      out.push(overflow);
      return;
    }
    vec<Formula>& col = columns[m];
    // The column works as a queue: next passes the consumed entries, and each sum joins the back
    // to be added again in the same column.
    int next = 0;
    while (col.size() - next >= 3) {
      Formula x = col[next], y = col[next + 1], z = col[next + 2];
      next += 3;
      col.push(fa_sum(x, y, z));
      carries.push(fa_carry(x, y, z));
    }
    // An empty column still outputs a false bit, so that positions in the result keep their
    // weights.
    Formula bit = _0_;
    if (col.size() - next == 2) {
      Formula x = col[next], y = col[next + 1];
      col.push(fa_sum(x, y, _0_));
      carries.push(fa_carry(x, y, _0_));
      bit = col.last();
    } else if (col.size() - next == 1) {
      bit = col[next];
    }
    out.push(bit);
    if (carries.size() > 0) {
      // A carry out of the top column adds a new one, which the outer loop then visits because it
      // reads the size again.
      if (m + 1 == columns.size()) columns.push();
      for (int i = 0; i < carries.size(); i++) columns[m + 1].push(carries[i]);
      carries.clear();
    }
  }
}

}  // namespace pbt
