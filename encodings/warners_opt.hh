// Weighted at-most constraints by binary adders without variables for the weight bits:
// a bit of a term is its literal or the constant zero, and every bit of every partial
// sum is recorded as a named literal or zero. Adders are built only where two or three
// non-zero bits meet; a lone non-zero bit is passed on by name. Terms whose weight equals
// k are first grouped under one fresh variable with an at-most-one constraint.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "encodings/card_enc.hh"
#include "encodings/warners.hh"

class WarnersOptEnc {
public:
  // True: both directions of every adder (sums and carries are functions of their
  // inputs); false: only the clauses that force sums and carries true.
  inline static bool use_equiv = true;

  // One bit: -1 not set (made by a read before any write), 0 the constant zero, 2 the
  // literal bit_literal.
  struct BitRecord {
    int32_t bit_state = -1;
    LINT bit_literal = 0;
  };

  // One bit position of one interval of terms: slot false the sum bit, slot true the
  // carry out of the position.
  struct KBitInfo {
    std::unique_ptr<BitRecord> slots[2];
    BitRecord& rec(bool slot) {
      if (!slots[slot]) slots[slot].reset(new BitRecord());
      return *slots[slot];
    }
    bool has(bool slot) const { return slots[slot] != nullptr; }
    void setValue(bool slot, int v) { rec(slot).bit_state = v; }
    int getValue(bool slot) { return rec(slot).bit_state; }
    void setName(bool slot, LINT v) {
      rec(slot).bit_state = 2;
      rec(slot).bit_literal = v;
    }
    LINT getName(bool slot) { return rec(slot).bit_literal; }
  };

  // The bits of one interval, by position.
  struct USetInfo {
    std::map<unsigned, KBitInfo> bits;
    KBitInfo& find(unsigned position) { return bits[position]; }
    bool has(unsigned position, bool slot) const {
      auto it = bits.find(position);
      return it != bits.end() && it->second.has(slot);
    }
  };

  // The intervals of the current constraint, keyed by (first, last).
  struct VarNamesIndex {
    std::map<std::pair<unsigned, unsigned>, USetInfo> sets;
    USetInfo& find(unsigned first, unsigned last) { return sets[std::make_pair(first, last)]; }
    void setName(unsigned first, unsigned last, unsigned pos, bool slot, LINT v) {
      find(first, last).find(pos).setName(slot, v);
    }
    void setValue(unsigned first, unsigned last, unsigned pos, bool slot, int v) {
      find(first, last).find(pos).setValue(slot, v);
    }
    LINT getName(unsigned first, unsigned last, unsigned pos, bool slot) {
      return find(first, last).find(pos).getName(slot);
    }
    int getValue(unsigned first, unsigned last, unsigned pos, bool slot) {
      return find(first, last).find(pos).getValue(slot);
    }
    // Zero unless a record exists with a state other than zero and unset.
    bool nonzero_if_set(unsigned first, unsigned last, unsigned pos, bool slot) {
      if (!find(first, last).has(pos, slot)) return false;
      int v = getValue(first, last, pos, slot);
      return v != 0 && v != -1;
    }
  };

  // sum weights[i] over the true lits[i] <= k; the caller's vectors and k are not changed.
  template <class IDM, class CSet, class LVec>
  static void encode_atmostN(IDM& idm, CSet& set, LVec& lits, LVec& weights, LINT& k) {
    assert(lits.size() == weights.size());
    if (k < 0) {
      LitVector empty;
      set.create_clause(empty);
      return;
    }
    LINT sum = 0;
    for (auto w : weights) {
      assert(w >= 1);
      sum = CardUtils::checked_add(sum, static_cast<LINT>(w));
    }
    if (k >= sum) return;
    if (sum == k + 1) {
      CommonCard::encode_atmostNm1(idm, set, lits);
      return;
    }
    if (k == 0) {
      CommonCard::encode_atmost0(idm, set, lits);
      return;
    }
    LVec L, W, E;
    for (std::size_t i = 0; i < lits.size(); ++i) {
      LINT w = static_cast<LINT>(weights[i]);
      if (w < k) {
        L.push_back(lits[i]);
        W.push_back(weights[i]);
      } else if (w == k) {
        E.push_back(lits[i]);
      } else {
        set.create_unit_clause(-static_cast<LINT>(lits[i]));
      }
    }
    if (E.size() >= 2) {
      // At most one of the terms of weight k, and y true when one is: y carries them.
      LINT y = CardUtils::new_var(idm);
      LVec amo(E);
      amo.push_back(-y);
      cnf_encode_atmostN(idm, set, amo, 1, CNF_SEQCOUNTER);
      L.push_back(y);
      W.push_back(k);
    } else if (E.size() == 1) {
      L.push_back(E[0]);
      W.push_back(k);
    }
    LINT kk = k;
    if (!L.empty() && !normalize(idm, set, L, W, kk)) trans(idm, set, L, W, kk);
  }

  template <class IDM, class CSet, class LVec>
  static bool normalize(IDM& idm, CSet& set, LVec& lits, LVec& weights, LINT& k) {
    return WarnersEnc::normalize(idm, set, lits, weights, k);
  }
  static void bit_rep(LINT x, std::vector<bool>& bits) { WarnersEnc::bit_rep(x, bits); }

  template <class IDM, class CSet, class LVec>
  static void trans(IDM& idm, CSet& set, LVec& lits, LVec& weights, LINT k) {
    unsigned n = static_cast<unsigned>(lits.size());
    VarNamesIndex names;
    unsigned bits = 0;
    trans_sum(idm, set, names, lits, weights, n - 1, 0, bits);
    Tb(idm, set, names, n - 1, 0, bits, k);
  }

  template <class IDM, class CSet, class LVec>
  static void trans_sum(IDM& idm, CSet& set, VarNamesIndex& names, LVec& lits, LVec& weights,
                        unsigned hi, unsigned lo, unsigned& bits) {
    unsigned mid = lo + (hi - lo) / 2;
    if (hi == lo) {
      LINT lit = static_cast<LINT>(lits[hi]), w = static_cast<LINT>(weights[hi]);
      Tmult(names, hi, lit, w, bits);
      return;
    }
    unsigned left_bits = 0, right_bits = 0;
    trans_sum(idm, set, names, lits, weights, mid, lo, left_bits);
    trans_sum(idm, set, names, lits, weights, hi, mid + 1, right_bits);
    TPlus(idm, set, names, mid, lo, left_bits, hi, mid + 1, right_bits, bits);
  }

  // Term i's bits: its literal where the weight has a one, zero elsewhere.
  static void Tmult(VarNamesIndex& names, unsigned i, LINT& lit, LINT& w, unsigned& bits) {
    std::vector<bool> d;
    bit_rep(w, d);
    for (unsigned p = 0; p < d.size(); ++p) {
      if (d[p]) names.setName(i, i, p, false, lit);
      else names.setValue(i, i, p, false, 0);
    }
    bits = static_cast<unsigned>(d.size());
  }

  // The sum of the adjacent intervals A = (left_first, left_last) and
  // B = (right_first, right_last), recorded under (left_first, right_last).
  template <class IDM, class CSet>
  static void TPlus(IDM& idm, CSet& set, VarNamesIndex& names, unsigned left_last,
                    unsigned left_first, unsigned left_bits, unsigned right_last,
                    unsigned right_first, unsigned right_bits, unsigned& bits) {
    const unsigned al = left_first, ah = left_last, bl = right_first, bh = right_last;
    const unsigned tl = left_first, th = right_last;
    // Bit 0.
    bool x = names.getValue(al, ah, 0, false) != 0, y = names.getValue(bl, bh, 0, false) != 0;
    if (x && y) {
      LINT s = CardUtils::new_var(idm);
      names.setName(tl, th, 0, false, s);
      LINT c = CardUtils::new_var(idm);
      names.setName(tl, th, 0, true, c);
      LINT xn = names.getName(al, ah, 0, false), yn = names.getName(bl, bh, 0, false);
      Sum2Vars(set, xn, yn, s, c);
    } else if (x || y) {
      names.setName(tl, th, 0, false, x ? names.getName(al, ah, 0, false) : names.getName(bl, bh, 0, false));
      names.setValue(tl, th, 0, true, 0);
    } else {
      names.setValue(tl, th, 0, false, 0);
      names.setValue(tl, th, 0, true, 0);
    }
    // Bits 1 .. N - 1, with the carry of the position below.
    unsigned N = left_bits > right_bits ? left_bits : right_bits;
    bits = N;
    bool b_longer = right_bits >= left_bits;
    for (unsigned i = 1; i < N; ++i) {
      bool a_nz = b_longer ? names.nonzero_if_set(al, ah, i, false) : names.getValue(al, ah, i, false) != 0;
      bool b_nz = b_longer ? names.getValue(bl, bh, i, false) != 0 : names.nonzero_if_set(bl, bh, i, false);
      bool c_nz = names.getValue(tl, th, i - 1, true) != 0;
      LINT an = a_nz ? names.getName(al, ah, i, false) : 0;
      LINT bn = b_nz ? names.getName(bl, bh, i, false) : 0;
      LINT cn = c_nz ? names.getName(tl, th, i - 1, true) : 0;
      int zeros = !a_nz + !b_nz + !c_nz;
      if (zeros == 3) {
        names.setValue(tl, th, i, false, 0);
        names.setValue(tl, th, i, true, 0);
      } else if (zeros == 2) {
        names.setValue(tl, th, i, true, 0);
        names.setName(tl, th, i, false, a_nz ? an : (!b_nz ? cn : bn));
      } else {
        LINT s = CardUtils::new_var(idm);
        names.setName(tl, th, i, false, s);
        LINT c = CardUtils::new_var(idm);
        names.setName(tl, th, i, true, c);
        if (zeros == 1) {
          if (!a_nz) Sum2Vars(set, bn, cn, s, c);
          else if (!b_nz) Sum2Vars(set, an, cn, s, c);
          else Sum2Vars(set, an, bn, s, c);
        } else {
          Sum3Vars(set, an, bn, cn, s, c);
        }
      }
    }
    if (names.getValue(tl, th, N - 1, true) != 0) {
      names.setName(tl, th, N, false, names.getName(tl, th, N - 1, true));
      bits = N + 1;
    }
  }

  // s = x xor y, c = x and y.
  template <class CSet>
  static void Sum2Vars(CSet& set, LINT& x, LINT& y, LINT& s, LINT& c) {
    set.create_ternary_clause(s, x, -y);
    set.create_ternary_clause(s, -x, y);
    if (use_equiv) {
      set.create_ternary_clause(-s, -x, -y);
      set.create_ternary_clause(-s, x, y);
    }
    set.create_ternary_clause(c, -x, -y);
    if (use_equiv) {
      set.create_binary_clause(-c, x);
      set.create_binary_clause(-c, y);
    }
  }

  // s = x xor y xor z, c = majority(x, y, z).
  template <class CSet>
  static void Sum3Vars(CSet& set, LINT& x, LINT& y, LINT& z, LINT& s, LINT& c) {
    auto cl4 = [&set](LINT p, LINT q, LINT r, LINT t) {
      LitVector cl{p, q, r, t};
      set.create_clause(cl);
    };
    cl4(s, -x, y, z);
    cl4(s, -x, -y, -z);
    cl4(s, x, -y, z);
    cl4(s, x, y, -z);
    if (use_equiv) {
      cl4(-s, x, y, z);
      cl4(-s, x, -y, -z);
      cl4(-s, -x, -y, z);
      cl4(-s, -x, y, -z);
    }
    set.create_ternary_clause(c, -x, -y);
    set.create_ternary_clause(c, -x, -z);
    set.create_ternary_clause(c, -y, -z);
    if (use_equiv) {
      set.create_ternary_clause(-c, x, y);
      set.create_ternary_clause(-c, x, z);
      set.create_ternary_clause(-c, y, z);
    }
  }

  // The sum recorded under (lo, hi) is at most k (k >= 1).
  template <class IDM, class CSet>
  static void Tb(IDM& idm, CSet& set, VarNamesIndex& names, unsigned hi, unsigned lo,
                 unsigned bits, LINT& k) {
    std::vector<bool> K;
    bit_rep(k, K);
    unsigned nb = static_cast<unsigned>(K.size());
    assert(bits >= nb);
    auto nz = [&](unsigned pos) { return pos < bits && names.nonzero_if_set(lo, hi, pos, false); };
    for (unsigned j = 0; j < nb; ++j) {
      if (K[j] || !nz(j)) continue;
      LitVector cl{-names.getName(lo, hi, j, false)};
      bool possible = true;
      for (unsigned i = j + 1; i < nb && possible; ++i) {
        if (!K[i]) continue;
        if (!nz(i)) possible = false;
        else cl.push_back(-names.getName(lo, hi, i, false));
      }
      if (possible) set.create_clause(cl);
    }
    for (unsigned c = nb; c < bits; ++c)
      if (nz(c)) set.create_unit_clause(-names.getName(lo, hi, c, false));
  }
};
