// Weighted at-most constraints by binary adders. After the heavy terms are forbidden and
// the weights divided by their common divisor, every weight is written in binary on
// variables that unit clauses fix, each term becomes its weight bits ANDed with its
// literal, the terms are added by a balanced tree of ripple-carry adders (every gate a
// full equivalence), and comparator clauses forbid the binary sum to exceed k.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "encodings/card_utils.hh"

class WarnersEnc {
public:
  typedef std::map<unsigned, LitVector> WeightBits;

  // sum weights[i] over the true lits[i] <= k; the caller's vectors and k are not changed.
  template <class IDM, class CSet, class LVec>
  static void encode_atmostN(IDM& idm, CSet& set, LVec& lits, LVec& weights, LINT& k) {
    LVec l(lits), w(weights);
    LINT kk = k;
    if (!normalize(idm, set, l, w, kk)) trans(idm, set, l, w, kk);
  }

  // Forbids every term heavier than k (unit clauses), keeps the others and divides them
  // and k by their common divisor (k rounded down). True when nothing is left to encode:
  // the kept terms together never exceed k. A negative k holds for nothing: the empty
  // clause.
  template <class IDM, class CSet, class LVec>
  static bool normalize(IDM& idm, CSet& set, LVec& lits, LVec& weights, LINT& k) {
    assert(lits.size() == weights.size());
    if (k < 0) {
      LitVector empty;
      set.create_clause(empty);
      return true;
    }
    LINT a = weights.empty() ? 0 : static_cast<LINT>(weights[0]);
    LINT sum = 0;
    LVec kl, kw;
    for (std::size_t i = 0; i < lits.size(); ++i) {
      LINT w = static_cast<LINT>(weights[i]);
      assert(w >= 1);
      if (k >= w) {
        sum = CardUtils::checked_add(sum, w);
        kl.push_back(lits[i]);
        kw.push_back(weights[i]);
      } else {
        set.create_unit_clause(-static_cast<LINT>(lits[i]));
      }
      a = std::min(a, w);
    }
    if (k >= sum) return true;
    lits.swap(kl);
    weights.swap(kw);
    if (weights.size() >= 2) {
      LINT g = a;
      for (auto w : weights) {
        g = gcd(static_cast<LINT>(w), g);
        if (g == 1) return false;
      }
      for (auto& w : weights) w /= g;
      k /= g;
    }
    return false;
  }

  // The binary digits of x >= 1, bit 0 first (exact at every magnitude).
  static void bit_rep(LINT x, std::vector<bool>& bits) {
    assert(x >= 1);
    bits.clear();
    for (uint64_t v = static_cast<uint64_t>(x); v != 0; v >>= 1) bits.push_back(v & 1);
  }

  template <class IDM, class CSet, class LVec>
  static void trans(IDM& idm, CSet& set, LVec& lits, LVec& weights, LINT k) {
    std::size_t n = lits.size();
    assert(n >= 2);
    LINT largest = *std::max_element(weights.begin(), weights.end());
    std::vector<bool> d;
    bit_rep(largest, d);
    unsigned nbits = static_cast<unsigned>(d.size());
    WeightBits wbits;
    for (std::size_t j = 0; j < n; ++j) {
      LINT w = static_cast<LINT>(weights[j]);
      transA(idm, set, w, static_cast<unsigned>(j), nbits, wbits);
    }
    LitVector sum;
    trans_sum(idm, set, lits, wbits, static_cast<unsigned>(n - 1), 0u, sum);
    Tb(idm, set, sum, k);
  }

  // Term j's weight on nbits fresh variables, fixed by unit clauses, highest bit first.
  template <class IDM, class CSet>
  static void transA(IDM& idm, CSet& set, LINT& w, unsigned j, unsigned nbits, WeightBits& wbits) {
    std::vector<bool> d;
    bit_rep(w, d);
    LitVector& wb = wbits[j];
    wb.assign(nbits, 0);
    for (unsigned i = nbits; i-- > d.size();) {
      wb[i] = CardUtils::new_var(idm);
      set.create_unit_clause(-wb[i]);
    }
    for (std::size_t i = d.size(); i-- > 0;) {
      wb[i] = CardUtils::new_var(idm);
      set.create_unit_clause(d[i] ? wb[i] : -wb[i]);
    }
  }

  // out = the binary sum of the terms lo .. hi; the left part holds the lower indices,
  // as many terms as the right part or one more.
  template <class IDM, class CSet, class LVec>
  static void trans_sum(IDM& idm, CSet& set, LVec& lits, WeightBits& wbits, unsigned hi, unsigned lo,
                        LitVector& out) {
    unsigned mid = lo + (hi - lo) / 2;
    if (hi == lo) {
      LINT x = static_cast<LINT>(lits[hi]);
      Tmult(idm, set, x, wbits[hi], out);
      return;
    }
    LitVector left, right;
    trans_sum(idm, set, lits, wbits, mid, lo, left);
    trans_sum(idm, set, lits, wbits, hi, mid + 1, right);
    TPlus(idm, set, left, right, out);
  }

  // out_i <-> (x and wb_i).
  template <class IDM, class CSet>
  static void Tmult(IDM& idm, CSet& set, LINT& x, LitVector& wb, LitVector& out) {
    for (LINT b : wb) {
      LINT z = CardUtils::new_var(idm);
      out.push_back(z);
      set.create_binary_clause(-z, b);
      set.create_binary_clause(-z, x);
      set.create_ternary_clause(-b, -x, z);
    }
  }

  // out = a + b by a ripple-carry adder, |a| >= |b| >= |a| - 1; out has |a| + 1 bits.
  template <class IDM, class CSet>
  static void TPlus(IDM& idm, CSet& set, LitVector& a, LitVector& b, LitVector& out) {
    assert(a.size() >= b.size() && a.size() - b.size() <= 1 && !b.empty());
    std::size_t m = b.size();
    bool longer = a.size() > m;
    auto cl4 = [&set](LINT p, LINT q, LINT r, LINT s) {
      LitVector c{p, q, r, s};
      set.create_clause(c);
    };
    LINT s0 = CardUtils::new_var(idm);
    out.push_back(s0);
    set.create_ternary_clause(s0, a[0], -b[0]);
    set.create_ternary_clause(s0, -a[0], b[0]);
    set.create_ternary_clause(-s0, -a[0], -b[0]);
    set.create_ternary_clause(-s0, a[0], b[0]);
    LitVector c(m + (longer ? 1 : 0));  // carries c_0 .. c_(m-1), and c_m when a is longer
    c[0] = CardUtils::new_var(idm);
    set.create_ternary_clause(c[0], -a[0], -b[0]);
    set.create_binary_clause(-c[0], a[0]);
    set.create_binary_clause(-c[0], b[0]);
    for (std::size_t i = 1; i < c.size(); ++i) c[i] = CardUtils::new_var(idm);
    for (std::size_t i = 1; i < m; ++i) {
      LINT s = CardUtils::new_var(idm);
      out.push_back(s);
      cl4(s, -a[i], b[i], c[i - 1]);
      cl4(s, -a[i], -b[i], -c[i - 1]);
      cl4(s, a[i], -b[i], c[i - 1]);
      cl4(s, a[i], b[i], -c[i - 1]);
      cl4(-s, a[i], b[i], c[i - 1]);
      cl4(-s, a[i], -b[i], -c[i - 1]);
      cl4(-s, -a[i], -b[i], c[i - 1]);
      cl4(-s, -a[i], b[i], -c[i - 1]);
    }
    if (longer) {
      LINT s = CardUtils::new_var(idm);
      out.push_back(s);
      set.create_ternary_clause(s, -a[m], c[m - 1]);
      set.create_ternary_clause(s, a[m], -c[m - 1]);
      set.create_ternary_clause(-s, a[m], c[m - 1]);
      set.create_ternary_clause(-s, -a[m], -c[m - 1]);
    }
    for (std::size_t i = 1; i < m; ++i) {
      set.create_ternary_clause(c[i], -a[i], -b[i]);
      set.create_ternary_clause(c[i], -a[i], -c[i - 1]);
      set.create_ternary_clause(c[i], -b[i], -c[i - 1]);
      set.create_ternary_clause(-c[i], a[i], b[i]);
      set.create_ternary_clause(-c[i], a[i], c[i - 1]);
      set.create_ternary_clause(-c[i], b[i], c[i - 1]);
    }
    if (longer) {
      set.create_ternary_clause(c[m], -a[m], -c[m - 1]);
      set.create_binary_clause(-c[m], a[m]);
      set.create_ternary_clause(-c[m], a[m], c[m - 1]);
      set.create_binary_clause(-c[m], c[m - 1]);
    }
    LINT t = CardUtils::new_var(idm);
    out.push_back(t);
    set.create_binary_clause(-c.back(), t);
    set.create_binary_clause(c.back(), -t);
  }

  // The binary number sum is at most k (k >= 1).
  template <class IDM, class CSet>
  static void Tb(IDM& idm, CSet& set, LitVector& sum, LINT k) {
    std::vector<bool> K;
    bit_rep(k, K);
    std::size_t nb = K.size();
    assert(sum.size() >= nb);
    for (std::size_t j = 0; j < nb; ++j) {
      if (K[j]) continue;
      LitVector cl{-sum[j]};
      for (std::size_t i = j + 1; i < nb; ++i)
        if (K[i]) cl.push_back(-sum[i]);
      set.create_clause(cl);
    }
    for (std::size_t c = nb; c < sum.size(); ++c) set.create_unit_clause(-sum[c]);
  }

  static LINT gcd(LINT a, LINT b) {
    while (b != 0) {
      LINT t = a % b;
      a = b;
      b = t;
    }
    return a;
  }
};
