// Sequential counter for at most k of n literals: s(i, j) is forced true once at least j
// of the first i literals are true, and a literal that would push a prefix past k is
// forbidden. (n - 1) * k auxiliary variables, kept in a map from (i, j) for one call.
#pragma once

#include <cstddef>

#include "encodings/card_utils.hh"

// At most k of x; x is read, not changed. Variables are made row by row: s(1, 1) ..
// s(1, k), then s(2, 1) .. s(2, k), and so on.
template <class IDM, class CSet, class LVec>
void seqcounter_encode_atmostN(IDM& idm, CSet& cset, LVec& x, LINT k) {
  if (CommonCard::encode_trivial(idm, cset, x, k)) return;
  LINT n = static_cast<LINT>(x.size());
  LIntPair2VarMap vmap;
  auto s = [&](LINT i, LINT j) { return CardUtils::mk_yvar(idm, vmap, std::pair<LINT, LINT>(i, j)); };
  auto lit = [&x](LINT i) { return static_cast<LINT>(x[static_cast<std::size_t>(i - 1)]); };
  cset.create_binary_clause(s(1, 1), -lit(1));
  for (LINT j = 2; j <= k; ++j) cset.create_unit_clause(-s(1, j));
  for (LINT i = 2; i <= n - 1; ++i) {
    LINT xi = lit(i);
    cset.create_binary_clause(-xi, s(i, 1));
    cset.create_binary_clause(-s(i - 1, 1), s(i, 1));
    for (LINT j = 2; j <= k; ++j) {
      cset.create_ternary_clause(-xi, -s(i - 1, j - 1), s(i, j));
      cset.create_binary_clause(-s(i - 1, j), s(i, j));
    }
    cset.create_binary_clause(-xi, -s(i - 1, k));
  }
  cset.create_binary_clause(-lit(n), -s(n - 1, k));
}
