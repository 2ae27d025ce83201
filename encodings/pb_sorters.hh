// Weighted at-most constraints by mixed-radix sorting networks. sum w_i l_i <= k becomes
// an at-least constraint over the negated literals; terms that alone reach the bound are
// moved into a clause; every coefficient is split into its digits in a base of small
// primes; the literals of each digit, with the carries of the digit below, are sorted by
// an odd-even merge sorter; and the sorted counts are compared digit by digit with the
// bound's digits. Sorter clauses point from outputs to inputs: output j can be true only
// when at least j + 1 inputs are, which is the direction an at-least constraint needs.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "encodings/card_utils.hh"

class PBSortingNetworks {
public:
  // Cells of the constant variables: 0 until made, then the variable that a unit clause
  // fixes true (truevar) or false (falsevar).
  inline static LINT* truevar = nullptr;
  inline static LINT* falsevar = nullptr;

  // Creates the missing cells and empties both.
  static void initialize() {
    if (truevar == nullptr) truevar = new LINT(0);
    if (falsevar == nullptr) falsevar = new LINT(0);
    *truevar = 0;
    *falsevar = 0;
  }
  static void finalize() {
    delete truevar;
    delete falsevar;
    truevar = falsevar = nullptr;
  }

  // sum weights[i] over the true lits[i] <= k. The constants are made anew for every
  // constraint: their unit clauses go into this set only, so a constant of an earlier
  // constraint (whose unit lives in another set) is never reused.
  template <class IDM, class CSet, class LVec>
  static void encode_atmostN(IDM& idm, CSet& set, LVec& weights, LVec& lits, LINT k) {
    initialize();
    encode_atmostN(idm, set, weights, lits, k, *falsevar, *truevar);
  }

  template <class IDM, class CSet, class LVec>
  static void encode_atmostN(IDM& idm, CSet& set, LVec& weights, LVec& lits, LINT& k, LINT& fv,
                             LINT& tv) {
    assert(weights.size() == lits.size());
    LINT sum = 0;
    for (auto w : weights) {
      assert(w >= 1);
      sum = CardUtils::checked_add(sum, static_cast<LINT>(w));
    }
    if (k >= sum) return;
    if (k < 0) {
      LitVector empty;
      set.create_clause(empty);
      return;
    }
    if (k == 0) {
      CommonCard::encode_atmost0(idm, set, lits);
      return;
    }
    LVec neg;
    neg.reserve(lits.size());
    for (auto l : lits) neg.push_back(-static_cast<LINT>(l));
    LINT K = sum - k;
    encode_atleastN(idm, set, weights, neg, K, fv, tv);
  }

  // sum weights[i] over the true lits[i] >= K, K > 0.
  template <class IDM, class CSet, class LVec>
  static void encode_atleastN(IDM& idm, CSet& set, LVec& weights, LVec& lits, LINT& K, LINT& fv,
                              LINT& tv) {
    static std::vector<int16_t> base;
    assert(K > 0);
    std::vector<LINT> c;
    c.reserve(weights.size());
    for (auto w : weights) c.push_back(std::min(static_cast<LINT>(w), K));
    LVec ls(lits);
    normalize(c, K);
    removeClausalPart(idm, set, c, ls, K);
    if (c.empty()) return;
    findBestBase(base, c);
    generateSorters(idm, set, base, c, ls, K, fv, tv);
    base.clear();
  }

  // Divides the coefficients by their greatest common divisor and K by it, rounding up.
  static void normalize(std::vector<LINT>& c, LINT& K) {
    if (c.size() < 2) return;
    LINT smallest = *std::min_element(c.begin(), c.end());
    if (smallest == 1) return;
    LINT g = smallest;
    for (LINT x : c) {
      g = gcd(g, x);
      if (g == 1) return;
    }
    for (LINT& x : c) x /= g;
    K = K / g + (K % g != 0 ? 1 : 0);
  }

  // The terms whose coefficient equals K each meet the bound alone: they become one
  // clause, or, when the other terms can also meet it, one term (y, K) with y -> clause.
  template <class IDM, class CSet, class LVec>
  static void removeClausalPart(IDM& idm, CSet& set, std::vector<LINT>& c, LVec& lits, LINT& K) {
    LitVector clause;
    if (c.empty()) {
      set.create_clause(clause);
      return;
    }
    LINT rest = 0;
    bool all = true;
    for (std::size_t i = 0; i < c.size(); ++i) {
      if (c[i] == K) {
        clause.push_back(static_cast<LINT>(lits[i]));
      } else {
        rest = CardUtils::checked_add(rest, c[i]);
        all = false;
      }
    }
    bool others_reach = !all && rest >= K;
    if (clause.size() <= 1 && others_reach) return;
    if (clause.size() >= 2 && others_reach) {
      LINT y = CardUtils::new_var(idm);
      std::vector<LINT> kc;
      LVec kl;
      for (std::size_t i = 0; i < c.size(); ++i)
        if (c[i] != K) {
          kc.push_back(c[i]);
          kl.push_back(lits[i]);
        }
      kc.push_back(K);
      kl.push_back(y);
      c.swap(kc);
      lits.swap(kl);
      clause.push_back(-y);
      set.create_clause(clause);
      return;
    }
    c.clear();
    lits.clear();
    set.create_clause(clause);
  }

  // Searches mixed-radix bases over the primes 2 .. 19 for the least sum of digits.
  static void findBestBase(std::vector<int16_t>& base, const std::vector<LINT>& c) {
    static const int16_t primes[8] = {2, 3, 5, 7, 11, 13, 17, 19};
    std::vector<int> idx{0};
    std::vector<int16_t> cand;
    std::vector<LINT> buckets, digits;
    LINT best = 0;
    base.clear();
    for (;;) {
      cand.clear();
      for (int i : idx) cand.push_back(primes[i]);
      // A candidate whose place values leave 64 bits is never chosen (its last place
      // value exceeds every coefficient anyway): the search goes on as after a stop.
      bool in_range = place_values(buckets, cand);
      LINT cost = 0, bound = 0;
      bool fits = true;
      for (LINT x : c) {
        if (!in_range) break;
        LINT v = x;
        dinB(digits, v, buckets);
        LINT top = digits.back();
        for (LINT d : digits) cost += d;
        bound += top != 0 ? 1 : 0;
        for (std::size_t j = 0; j + 1 < digits.size(); ++j) bound += digits[j];
        fits = fits && top == 0;
      }
      if (in_range && (best == 0 || cost < best || (cost == best && cand.size() < base.size()))) {
        base = cand;
        best = cost;
      }
      if (!fits && best > bound) {
        idx.push_back(0);
        continue;
      }
      // After a candidate that stops, the next prime at the parent's position.
      if (idx.size() == 1 && idx[0] <= 6) {
        ++idx[0];
        continue;
      }
      idx.pop_back();
      while (idx.size() >= 2 && idx.back() == 7) idx.pop_back();
      if (idx.empty()) break;
      ++idx.back();
      if (idx.size() == 1 && idx[0] > 7) break;
    }
  }

  // The m + 1 place values of the base: 1, b0, b0 b1, ... A chosen base always fits 64
  // bits; a place value beyond them ends the run.
  static void setBuckets(std::vector<LINT>& buckets, const std::vector<int16_t>& base) {
    if (!place_values(buckets, base)) encoding_overflow();
  }

  // The place values; false when one leaves the signed 64-bit range.
  static bool place_values(std::vector<LINT>& buckets, const std::vector<int16_t>& base) {
    buckets.assign(1, 1);
    for (int16_t b : base) {
      LINT next;
      if (__builtin_mul_overflow(buckets.back(), static_cast<LINT>(b), &next)) return false;
      buckets.push_back(next);
    }
    return true;
  }

  // The |buckets| digits of v, the top one unbounded.
  static void dinB(std::vector<LINT>& digits, LINT& v, const std::vector<LINT>& buckets) {
    std::size_t m = buckets.size() - 1;
    digits.assign(buckets.size(), 0);
    LINT rest = v;
    for (std::size_t j = m; j >= 1; --j) {
      digits[j] = rest / buckets[j];
      rest %= buckets[j];
    }
    digits[0] = rest;
  }

  // One sorter per digit over the digit's literals and the carries of the digit below,
  // then the digit-wise comparison with K, asserted by a unit clause.
  template <class IDM, class CSet, class LVec>
  static void generateSorters(IDM& idm, CSet& set, std::vector<int16_t>& base, std::vector<LINT>& c,
                              LVec& lits, LINT& K, LINT& fv, LINT& tv) {
    std::size_t m = base.size();
    std::vector<LINT> buckets, kd;
    setBuckets(buckets, base);
    std::vector<std::vector<LINT>> digits(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) dinB(digits[i], c[i], buckets);
    dinB(kd, K, buckets);
    LVec carries;
    std::vector<LVec> sorters(m + 1);
    for (std::size_t d = 0; d <= m; ++d) {
      LVec inputs(carries);
      carries.clear();
      for (std::size_t i = 0; i < c.size(); ++i)
        for (LINT r = 0; r < digits[i][d]; ++r) inputs.push_back(lits[i]);
      std::size_t count = inputs.size();
      if (count == 1) sorters[d] = inputs;
      else if (count >= 2) sorter(idm, set, inputs, sorters[d], fv);
      if (d < m) {
        std::size_t b = static_cast<std::size_t>(base[d]);
        for (std::size_t h = 1; b * h <= count; ++h) carries.push_back(sorters[d][b * h - 1]);
      }
    }
    lexComp(idm, set, static_cast<unsigned>(m + 1), sorters, base, kd, fv, tv);
  }

  // Appends the sorted outputs of inputs (at least 2), padded with the false constant
  // to a power of two.
  template <class IDM, class CSet, class LVec>
  static void sorter(IDM& idm, CSet& set, LVec& inputs, LVec& outputs, LINT& fv) {
    std::size_t n = inputs.size();
    assert(n >= 2);
    std::size_t p = static_cast<std::size_t>(CardUtils::pow2_not_below(n));
    LVec padded(inputs);
    if (p != n) padded.resize(p, falseVar(idm, set, fv));
    LVec sorted;
    sorter_recur(idm, set, padded, sorted);
    outputs.insert(outputs.end(), sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n));
  }

  template <class IDM, class CSet, class LVec>
  static LVec& sorter_recur(IDM& idm, CSet& set, LVec& inputs, LVec& outputs) {
    std::size_t n = inputs.size();
    if (n == 2) {
      LVec a(1, inputs[0]), b(1, inputs[1]);
      merge_recur(idm, set, a, b, outputs);
      return outputs;
    }
    LVec lo, hi, a, b;
    CardUtils::mk_half_vect(lo, inputs, uint64_t(0));
    CardUtils::mk_half_vect(hi, inputs, static_cast<uint64_t>(n / 2));
    sorter_recur(idm, set, lo, a);
    sorter_recur(idm, set, hi, b);
    merge_recur(idm, set, a, b, outputs);
    return outputs;
  }

  // Odd-even merge of two sorted vectors of equal power-of-two length s into 2s outputs.
  template <class IDM, class CSet, class LVec>
  static void merge_recur(IDM& idm, CSet& set, LVec& a, LVec& b, LVec& outputs) {
    std::size_t s = a.size();
    assert(b.size() == s);
    if (s == 1) {
      LINT o1 = CardUtils::new_var(idm), o2 = CardUtils::new_var(idm);
      outputs.push_back(o1);
      outputs.push_back(o2);
      LINT a0 = static_cast<LINT>(a[0]), b0 = static_cast<LINT>(b[0]);
      set.create_ternary_clause(a0, b0, -o1);
      set.create_binary_clause(a0, -o2);
      set.create_binary_clause(b0, -o2);
      return;
    }
    LVec ae, be, ao, bo, U, W;
    CardUtils::mk_odd_vect(ae, a);  // positions 0, 2, ...
    CardUtils::mk_odd_vect(be, b);
    CardUtils::mk_even_vect(ao, a);  // positions 1, 3, ...
    CardUtils::mk_even_vect(bo, b);
    merge_recur(idm, set, ae, be, U);
    merge_recur(idm, set, ao, bo, W);
    std::size_t first = outputs.size();
    outputs.push_back(U[0]);
    CardUtils::create_vvect(idm, outputs, static_cast<uint64_t>(2 * s - 2));
    outputs.push_back(W.back());
    for (std::size_t i = 0; i + 1 < s; ++i) {
      LINT u = static_cast<LINT>(U[i + 1]), w = static_cast<LINT>(W[i]);
      LINT hi = static_cast<LINT>(outputs[first + 2 * i + 1]);
      LINT lo = static_cast<LINT>(outputs[first + 2 * i + 2]);
      set.create_ternary_clause(u, w, -hi);
      set.create_binary_clause(u, -lo);
      set.create_binary_clause(w, -lo);
    }
  }

  // A literal for "the count read from outs, taken modulo m, is at least v".
  template <class IDM, class CSet, class LVec>
  static LINT modGE(IDM& idm, CSet& set, LVec& outs, unsigned& m, LINT& v, LINT& fv, LINT& tv) {
    LINT n = static_cast<LINT>(outs.size());
    if (v == 0) return trueVar(idm, set, tv);
    if (n == 0 || n < v || v == static_cast<LINT>(m)) return falseVar(idm, set, fv);
    LitVector terms;
    for (LINT s = 0; s < n && s + v <= n; s += m) {
      LINT a = static_cast<LINT>(outs[static_cast<std::size_t>(s + v - 1)]);
      if (s + static_cast<LINT>(m) > n) {
        terms.push_back(a);
        continue;
      }
      LINT b = static_cast<LINT>(outs[static_cast<std::size_t>(s + m - 1)]);
      if (a == fv || b == -fv) {
        terms.push_back(fv);  // fv is made: a or b is it
      } else if (a == tv) {
        terms.push_back(-b);
      } else if (b == -tv) {
        terms.push_back(a);
      } else {
        LINT x = CardUtils::new_var(idm);
        encode_and(set, x, a, -b);
        terms.push_back(x);
      }
    }
    if (terms.empty()) return falseVar(idm, set, fv);
    if (terms.size() == 1) return terms[0];
    return encode_or_gate(idm, set, terms, fv, tv);
  }

  // A literal for "digits 0 .. n - 1 of the sum are at least those of the bound", read
  // from the top digit down; the outermost call asserts it.
  template <class IDM, class CSet, class LVec>
  static LINT lexComp(IDM& idm, CSet& set, unsigned n, std::vector<LVec>& sorters,
                      std::vector<int16_t>& base, std::vector<LINT>& kd, LINT& fv, LINT& tv) {
    if (n == 0) return trueVar(idm, set, tv);
    std::size_t t = n - 1;
    unsigned M = t == base.size() ? static_cast<unsigned>(sorters[t].size() + 1)
                                  : static_cast<unsigned>(base[t]);
    LINT above = kd[t] + 1;
    LINT r = modGE(idm, set, sorters[t], M, above, fv, tv);
    if (r != tv) {
      LINT g = modGE(idm, set, sorters[t], M, kd[t], fv, tv);
      LINT e = lexComp(idm, set, n - 1, sorters, base, kd, fv, tv);
      LINT a;
      if (g == fv || e == fv) {
        a = fv;
      } else if (g == tv) {
        a = e;
      } else if (e == tv) {
        a = g;
      } else {
        a = CardUtils::new_var(idm);
        encode_and(set, a, g, e);
      }
      if (a == tv) {
        r = tv;
      } else if (r == fv) {
        r = a;
      } else if (a != fv) {
        LINT y = CardUtils::new_var(idm);
        encode_or(set, y, r, a);
        r = y;
      }
    }
    if (n == sorters.size()) set.create_unit_clause(r);
    return r;
  }

  // A literal equivalent to the disjunction of the terms (callers pass at least two).
  template <class IDM, class CSet, class LVec>
  static LINT encode_or_gate(IDM& idm, CSet& set, LVec& terms, LINT& fv, LINT& tv) {
    LitVector rest;
    for (auto t : terms) {
      if (static_cast<LINT>(t) == tv) return tv;
      if (static_cast<LINT>(t) != fv) rest.push_back(static_cast<LINT>(t));
    }
    if (rest.empty()) return falseVar(idm, set, fv);
    if (rest.size() == 1) return rest[0];
    LINT o = CardUtils::new_var(idm);
    for (LINT t : rest) set.create_binary_clause(-t, o);
    LitVector big(rest);
    big.push_back(-o);
    set.create_clause(big);
    return o;
  }

  // o <-> (a and b); o <-> (a or b).
  template <class CSet>
  static void encode_and(CSet& set, LINT o, LINT a, LINT b) {
    set.create_binary_clause(b, -o);
    set.create_binary_clause(a, -o);
    set.create_ternary_clause(-b, -a, o);
  }
  template <class CSet>
  static void encode_or(CSet& set, LINT o, LINT a, LINT b) {
    set.create_binary_clause(-b, o);
    set.create_binary_clause(-a, o);
    set.create_ternary_clause(b, a, -o);
  }

  // The constant of the cell, made with its unit clause on first use.
  template <class IDM, class CSet>
  static LINT trueVar(IDM& idm, CSet& set, LINT& cell) {
    if (cell == 0) {
      cell = CardUtils::new_var(idm);
      set.create_unit_clause(cell);
    }
    return cell;
  }
  template <class IDM, class CSet>
  static LINT falseVar(IDM& idm, CSet& set, LINT& cell) {
    if (cell == 0) {
      cell = CardUtils::new_var(idm);
      set.create_unit_clause(-cell);
    }
    return cell;
  }

private:
  static LINT gcd(LINT a, LINT b) {
    while (b != 0) {
      LINT t = a % b;
      a = b;
      b = t;
    }
    return a;
  }
};
