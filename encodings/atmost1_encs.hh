// The at-most-one encodings: pairwise, sequential counter, ladder (with its exactly-one
// form) and bitwise. Fresh variables are drawn from the caller's allocator in a fixed
// order, so the same call on a copy of the same allocator yields the same clauses.
#pragma once

#include <cstddef>
#include <vector>

#include "encodings/card_utils.hh"

// (-x[a], -x[b]) for every pair a < b; no variable is drawn.
template <class IDM, class CSet, class LVec>
void pairwise_encode_atmost1(IDM& idm, CSet& cset, LVec& x) {
  std::size_t n = x.size();
  for (std::size_t a = 0; a + 1 < n; ++a)
    for (std::size_t b = a + 1; b < n; ++b)
      cset.create_binary_clause(-static_cast<LINT>(x[a]), -static_cast<LINT>(x[b]));
}

// Sequential counter: s_i is true once one of x[0..i] is true. n - 1 variables and
// 3n - 4 clauses for n >= 2; nothing for fewer literals.
template <class IDM, class CSet, class LVec>
void seqcounter_encode_atmost1(IDM& idm, CSet& cset, LVec& x) {
  std::size_t n = x.size();
  if (n < 2) return;
  LINT s = CardUtils::new_var(idm);
  cset.create_binary_clause(-static_cast<LINT>(x[0]), s);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    LINT xi = static_cast<LINT>(x[i]);
    cset.create_binary_clause(-xi, -s);
    LINT t = CardUtils::new_var(idm);
    cset.create_binary_clause(-xi, t);
    cset.create_binary_clause(-s, t);
    s = t;
  }
  cset.create_binary_clause(-static_cast<LINT>(x[n - 1]), -s);
}

// Ladder, exactly one literal true (n >= 1). For n >= 3, y[j] (j = 1 .. n-1) is true
// exactly when the true literal lies at position j or later.
template <class IDM, class CSet, class LVec>
void ladder_encode_equals1(IDM& idm, CSet& cset, LVec& x) {
  std::size_t n = x.size();
  if (n == 0) return;
  auto lit = [&x](std::size_t i) { return static_cast<LINT>(x[i]); };
  if (n == 1) {
    cset.create_unit_clause(lit(0));
    return;
  }
  if (n == 2) {
    cset.create_binary_clause(lit(0), lit(1));
    cset.create_binary_clause(-lit(0), -lit(1));
    return;
  }
  std::vector<LINT> y(n);  // y[0] unused
  for (std::size_t j = 1; j < n; ++j) y[j] = CardUtils::new_var(idm);
  for (std::size_t i = 2; i < n; ++i) cset.create_binary_clause(-y[i], y[i - 1]);
  cset.create_binary_clause(y[1], lit(0));
  cset.create_binary_clause(-lit(0), -y[1]);
  for (std::size_t j = 1; j + 1 < n; ++j) {
    cset.create_ternary_clause(-y[j], y[j + 1], lit(j));
    cset.create_binary_clause(y[j], -lit(j));
    cset.create_binary_clause(-lit(j), -y[j + 1]);
  }
  cset.create_binary_clause(-y[n - 1], lit(n - 1));
  cset.create_binary_clause(-lit(n - 1), y[n - 1]);
}

// Ladder, at most one: exactly one of x followed by a fresh slack variable z (drawn
// before the ladder's own variables).
template <class IDM, class CSet, class LVec>
void ladder_encode_atmost1(IDM& idm, CSet& cset, LVec& x) {
  LINT z = CardUtils::new_var(idm);
  std::vector<LINT> xz;
  xz.reserve(x.size() + 1);
  for (auto l : x) xz.push_back(static_cast<LINT>(l));
  xz.push_back(z);
  ladder_encode_equals1(idm, cset, xz);
}

// Bitwise: b = ceil(log2 n) bit variables y[0..b-1], y[0] the most significant; input i
// forces the bits to the binary code of i, so two true inputs contradict. Nothing for
// n <= 1.
template <class IDM, class CSet, class LVec>
void bitwise_encode_atmost1(IDM& idm, CSet& cset, LVec& x) {
  std::size_t n = x.size();
  if (n <= 1) return;
  unsigned b = CardUtils::ceil_log2(n);
  std::vector<LINT> y;
  CardUtils::create_vvect(idm, y, static_cast<uint64_t>(b));
  std::vector<int> counter(b, 0);
  for (std::size_t i = 0; i < n; ++i) {
    LINT xi = static_cast<LINT>(x[i]);
    for (unsigned j = 0; j < b; ++j) cset.create_binary_clause(-xi, counter[j] ? y[j] : -y[j]);
    for (unsigned j = b; j-- > 0;) {  // increment, carry towards entry 0
      if (counter[j] == 0) {
        counter[j] = 1;
        break;
      }
      counter[j] = 0;
    }
  }
}
