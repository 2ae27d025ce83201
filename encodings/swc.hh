// Weighted at-most constraints by a sequential weighted counter: s(i, j) is forced true
// when the true literals among terms 0 .. i weigh at least j (j = 1 .. k); a true term
// lifts its prefix's counts by its weight, and a term that would lift a count past k is
// forbidden. About k variables per term: a large k after normalisation gives a large
// encoding.
#pragma once

#include <cstddef>
#include <map>
#include <utility>

#include "encodings/warners.hh"

class PBSequentialWeightedCounters {
public:
  // sum weights[i] over the true lits[i] <= k; works on copies of the vectors and of k.
  template <class IDM, class CSet, class LVec>
  static void encode_atmostN(IDM& idm, CSet& set, LVec& lits, LVec& weights, LINT& k) {
    LVec l(lits), w(weights);
    LINT kk = k;
    if (!normalize(idm, set, l, w, kk)) trans(idm, set, l, w, kk);
  }

  // The normalisation of the adder encoding: heavy terms forbidden, common divisor out.
  template <class IDM, class CSet, class LVec>
  static bool normalize(IDM& idm, CSet& set, LVec& lits, LVec& weights, LINT& k) {
    return WarnersEnc::normalize(idm, set, lits, weights, k);
  }

  // Every weight is at most k and the weights sum above k.
  template <class IDM, class CSet, class LVec>
  static void trans(IDM& idm, CSet& set, LVec& lits, LVec& weights, LINT k) {
    LINT n = static_cast<LINT>(lits.size());
    std::map<std::pair<LINT, LINT>, LINT> vars;
    auto s = [&](LINT i, LINT j) {
      auto it = vars.find(std::make_pair(i, j));
      if (it != vars.end()) return it->second;
      LINT v = CardUtils::new_var(idm);
      vars.emplace(std::make_pair(i, j), v);
      return v;
    };
    auto l = [&lits](LINT i) { return static_cast<LINT>(lits[static_cast<std::size_t>(i)]); };
    auto w = [&weights](LINT i) { return static_cast<LINT>(weights[static_cast<std::size_t>(i)]); };
    if (n >= 3)
      for (LINT i = 1; i <= n - 2; ++i)
        for (LINT j = 1; j <= k; ++j) {
          LINT shorter = s(i - 1, j);
          set.create_binary_clause(-shorter, s(i, j));
        }
    if (n >= 2)
      for (LINT i = 0; i <= n - 2; ++i)
        for (LINT j = 1; j <= w(i); ++j) set.create_binary_clause(-l(i), s(i, j));
    if (n >= 3)
      for (LINT i = 1; i <= n - 2; ++i)
        for (LINT j = 1; j <= k - w(i); ++j) {
          LINT shorter = s(i - 1, j);
          set.create_ternary_clause(-shorter, -l(i), s(i, j + w(i)));
        }
    if (n >= 2)
      for (LINT i = 1; i <= n - 1; ++i) set.create_binary_clause(-s(i - 1, k + 1 - w(i)), -l(i));
  }
};
