// At most k of n literals as the decision diagram of the constraint, each node defined by
// a full equivalence, so every allowed assignment of the literals has exactly one
// extension. y(a, i): at most k - i of x(a + 1) .. x(n) are true. Nodes with
// i <= k + a - n are constantly true, those with i > k constantly false; neither gets a
// variable.
#pragma once

#include <algorithm>
#include <cstddef>

#include "encodings/card_utils.hh"

class BDDEquiv {
public:
  // At most k of x; x is read, not changed. Variables are made in loop order, starting
  // with y(n - 1, k); a node's children always exist when it is defined.
  template <class IDM, class CSet, class LVec>
  static void encode_atmostN(IDM& idm, CSet& cset, LVec& x, LINT k) {
    if (CommonCard::encode_trivial(idm, cset, x, k)) return;
    LINT n = static_cast<LINT>(x.size());
    LIntPair2VarMap vmap;
    auto y = [&](LINT a, LINT i) { return CardUtils::mk_yvar(idm, vmap, std::pair<LINT, LINT>(a, i)); };
    for (LINT a = n; a >= 1; --a) {
      LINT f = k + a - n;
      LINT xa = static_cast<LINT>(x[static_cast<std::size_t>(a - 1)]);
      for (LINT i = std::min(a - 1, k); i >= std::max<LINT>(0, f); --i) {
        LINT v = y(a - 1, i);
        if (f < i && i < k) {  // v = xa ? hi : lo
          LINT hi = y(a, i + 1), lo = y(a, i);
          cset.create_ternary_clause(-xa, hi, -v);
          cset.create_ternary_clause(-xa, -hi, v);
          cset.create_ternary_clause(xa, lo, -v);
          cset.create_ternary_clause(xa, -lo, v);
          cset.create_ternary_clause(v, -lo, -hi);
          cset.create_ternary_clause(-v, lo, hi);
        } else if (i == f && i < k) {  // lo is true: v = -xa or hi
          LINT hi = y(a, i + 1);
          cset.create_binary_clause(-hi, v);
          cset.create_binary_clause(xa, v);
          cset.create_ternary_clause(hi, -xa, -v);
        } else if (i == k && i > f) {  // hi is false: v = -xa and lo
          LINT lo = y(a, i);
          cset.create_binary_clause(lo, -v);
          cset.create_binary_clause(-xa, -v);
          cset.create_ternary_clause(-lo, xa, v);
        } else {  // i = k = f: v = -xa
          cset.create_binary_clause(xa, v);
          cset.create_binary_clause(-xa, -v);
        }
      }
    }
    cset.create_unit_clause(y(0, 0));
  }
};
