// Cardinality networks: the literals are cut into blocks of m (the smallest power of two
// above k), each block is sorted by a half sorter and the sorted blocks are combined by
// simplified mergers that keep only the first m outputs. Output i is forced true whenever
// at least i + 1 inputs are true; a unit clause on output k forbids k + 1 true inputs.
// The encoding used by the core-guided algorithms.
#pragma once

#include <cassert>
#include <cstddef>
#include <iostream>
#include <string>
#include <vector>

#include "encodings/card_utils.hh"
#include "encodings/sort_networks.hh"

// Writes prefix, every element followed by sep, then a newline, and flushes. A
// diagnostic: it goes to standard error, never into the solution stream.
template <class LVec>
void PRINT_ELEMENTS(const LVec& v, const std::string& prefix, const std::string& sep) {
  std::cerr << prefix;
  for (auto e : v) std::cerr << e << sep;
  std::cerr << std::endl;
}

class CardinalityNetworks {
public:
  // At most k of lits; a negative k gives the empty clause. lits is copied, not changed.
  // Variables: the padding variable, the block sorters from the first block on, then the
  // merges from the last two blocks back to the first.
  template <class IDM, class CSet, class LVec>
  static void encode_atmostN(IDM& idm, CSet& cset, LVec& lits, LINT k) {
    if (CommonCard::encode_trivial(idm, cset, lits, k)) return;
    LINT n = static_cast<LINT>(lits.size());
    LINT m = static_cast<LINT>(CardUtils::pow2_above(static_cast<uint64_t>(k)));
    LINT q = n / m;
    LVec input(lits);
    LINT pad = 0;
    if (m * q < n) {
      pad = CardUtils::new_var(idm);
      input.resize(static_cast<std::size_t>(m * (q + 1)), pad);
      cset.create_unit_clause(-pad);
    }
    LVec out;
    card_netwrk_recur(idm, cset, input, out, pad, m);
    cset.create_unit_clause(-static_cast<LINT>(out[k]));
  }

  // Appends the m network outputs to the empty vector out. |in| is a positive multiple
  // of m, m a power of two. The blocks are sorted from the first on, then merged from the
  // last two back to the first, each merge keeping m outputs: the order of a recursion
  // over (first block, rest), without copying the rest at every step, so memory stays
  // linear in |in| however many blocks there are.
  template <class IDM, class CSet, class LVec>
  static LVec& card_netwrk_recur(IDM& idm, CSet& cset, LVec& in, LVec& out, LINT pad, LINT m) {
    const std::size_t n = in.size(), bm = static_cast<std::size_t>(m);
    assert(bm > 0 && n % bm == 0 && n > 0);
    const std::size_t blocks = n / bm;
    std::vector<LVec> sorted(blocks);
    for (std::size_t b = 0; b < blocks; ++b) {
      if (m == 1) {
        sorted[b].push_back(in[b]);
      } else {
        LVec block;
        CardUtils::mk_ksize_vect(block, in, static_cast<uint64_t>(bm), static_cast<uint64_t>(b * bm));
        SortingNetworks::half_sorter_recur(idm, cset, block, sorted[b], pad);
      }
    }
    LVec merged = std::move(sorted[blocks - 1]);
    for (std::size_t b = blocks - 1; b-- > 0;) {
      LVec next;
      simple_merge_recur(idm, cset, sorted[b], merged, next, pad);
      next.pop_back();
      merged = std::move(next);
      LVec().swap(sorted[b]);
    }
    out.insert(out.end(), merged.begin(), merged.end());
    return out;
  }

  // Merges two sorted vectors of equal length s (a power of two) and appends s + 1
  // outputs to the empty vector c. Variables: even-position merge, odd-position merge,
  // then the s outputs of this level.
  template <class IDM, class CSet, class LVec>
  static void simple_merge_recur(IDM& idm, CSet& cset, LVec& a, LVec& b, LVec& c, LINT pad) {
    std::size_t s = a.size();
    if (s == 1) {
      SortingNetworks::merge_pair(idm, cset, a[0], b[0], c);
    } else {
      LVec ae, be, ao, bo, d, e;
      CardUtils::mk_odd_vect(ae, a);  // positions 0, 2, ...
      CardUtils::mk_odd_vect(be, b);
      CardUtils::mk_even_vect(ao, a);  // positions 1, 3, ...
      CardUtils::mk_even_vect(bo, b);
      simple_merge_recur(idm, cset, ae, be, d, pad);
      simple_merge_recur(idm, cset, ao, bo, e, pad);
      std::size_t base = c.size();
      c.push_back(d[0]);
      CardUtils::create_vvect(idm, c, static_cast<uint64_t>(s));
      // e's last output (both odd halves full) adds nothing that d and e[s/2 - 1] miss.
      for (std::size_t i = 1; i <= s / 2; ++i) {
        LINT di = static_cast<LINT>(d[i]), ei = static_cast<LINT>(e[i - 1]);
        LINT hi = static_cast<LINT>(c[base + 2 * i - 1]), lo = static_cast<LINT>(c[base + 2 * i]);
        cset.create_binary_clause(-di, hi);
        cset.create_binary_clause(-ei, hi);
        cset.create_ternary_clause(-di, -ei, lo);
      }
    }
    if (c.size() != s + 1) {
      std::cerr << "CV SZ:" << c.size() << " vs. AV SZ:" << s << std::endl;
      PRINT_ELEMENTS(c, "CV: ", " ");
      PRINT_ELEMENTS(a, "AV: ", " ");
    }
  }
};
