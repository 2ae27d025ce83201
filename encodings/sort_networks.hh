// Odd-even merge sort built from half comparators: each comparator of a and b has two
// fresh outputs, max = a or b and min = a and b, with only the clauses that force the
// outputs true from the inputs. Output i of a sorter is forced true whenever at least
// i + 1 inputs are true. The half sorter is the block sorter of the cardinality networks.
#pragma once

#include <cstddef>
#include <vector>

#include "encodings/card_utils.hh"

class SortingNetworks {
public:
  // Appends the |in| sorted outputs to the empty vector out. |in| is a power of two,
  // at least 2 (fewer are passed through). Variables: first half's sorter, second half's sorter, then the merger.
  template <class IDM, class CSet, class LVec>
  static LVec& half_sorter_recur(IDM& idm, CSet& cset, LVec& in, LVec& out, LINT pad) {
    std::size_t s = in.size();
    if (s < 2) {  // zero or one input is sorted already
      for (std::size_t i = 0; i < s; ++i) out.push_back(in[i]);
      return out;
    }
    if (s == 2) {
      LVec a(1, in[0]), b(1, in[1]);
      half_merge_recur(idm, cset, a, b, out, pad);
      return out;
    }
    LVec lo, hi;
    CardUtils::mk_half_vect(lo, in, uint64_t(0));
    CardUtils::mk_half_vect(hi, in, static_cast<uint64_t>(s / 2));
    LVec a, b;
    half_sorter_recur(idm, cset, lo, a, pad);
    half_sorter_recur(idm, cset, hi, b, pad);
    half_merge_recur(idm, cset, a, b, out, pad);
    return out;
  }

  // The merger of two single inputs: two fresh outputs, the first true when either input
  // is, the second when both are. Shared by the half merger and the simplified merger.
  template <class IDM, class CSet, class LVec, class Elem>
  static void merge_pair(IDM& idm, CSet& cset, const Elem& a0, const Elem& b0, LVec& c) {
    LINT c1 = CardUtils::new_var(idm);
    LINT c2 = CardUtils::new_var(idm);
    c.push_back(c1);
    c.push_back(c2);
    LINT a = static_cast<LINT>(a0), b = static_cast<LINT>(b0);
    cset.create_binary_clause(-a, c1);
    cset.create_binary_clause(-b, c1);
    cset.create_ternary_clause(-a, -b, c2);
  }

  // Merges the sorted vectors a and b of equal length s (a power of two) and appends
  // the 2s outputs to the empty vector c. Variables: the even-position merge, the
  // odd-position merge, then the 2s - 2 outputs of this level.
  template <class IDM, class CSet, class LVec>
  static void half_merge_recur(IDM& idm, CSet& cset, LVec& a, LVec& b, LVec& c, LINT pad) {
    std::size_t s = a.size();
    if (s == 1) {
      merge_pair(idm, cset, a[0], b[0], c);
      return;
    }
    LVec ae, be, ao, bo, d, e;
    CardUtils::mk_odd_vect(ae, a);  // positions 0, 2, ...
    CardUtils::mk_odd_vect(be, b);
    CardUtils::mk_even_vect(ao, a);  // positions 1, 3, ...
    CardUtils::mk_even_vect(bo, b);
    half_merge_recur(idm, cset, ae, be, d, pad);
    half_merge_recur(idm, cset, ao, bo, e, pad);
    std::size_t base = c.size();
    c.push_back(d[0]);
    CardUtils::create_vvect(idm, c, static_cast<uint64_t>(2 * s - 2));
    c.push_back(e[s - 1]);
    for (std::size_t i = 1; i < s; ++i) {
      LINT di = static_cast<LINT>(d[i]), ei = static_cast<LINT>(e[i - 1]);
      LINT hi = static_cast<LINT>(c[base + 2 * i - 1]), lo = static_cast<LINT>(c[base + 2 * i]);
      cset.create_binary_clause(-di, hi);
      cset.create_binary_clause(-ei, hi);
      cset.create_ternary_clause(-di, -ei, lo);
    }
  }

  // At most k of lits: one half sorter over lits padded with a false variable to the
  // next power of two, and the unit clause on output k. lits is copied, not changed; a
  // negative k gives the empty clause.
  template <class IDM, class CSet, class LVec>
  static void encode_atmostN(IDM& idm, CSet& cset, LVec& lits, LINT k) {
    if (CommonCard::encode_trivial(idm, cset, lits, k)) return;
    LINT n = static_cast<LINT>(lits.size());
    std::size_t d = static_cast<std::size_t>(CardUtils::pow2_not_below(static_cast<uint64_t>(n)));
    LVec input(lits);
    LINT pad = 0;
    if (d != static_cast<std::size_t>(n)) {
      pad = CardUtils::new_var(idm);
      input.resize(d, pad);
      cset.create_unit_clause(-pad);
    }
    LVec out;
    half_sorter_recur(idm, cset, input, out, pad);
    cset.create_unit_clause(-static_cast<LINT>(out[k]));
  }
};
