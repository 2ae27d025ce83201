// The literals every layer shares: a literal is a signed 64-bit integer (the variable id,
// or its negation), a clause a vector of them, and one normal form for clauses.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

typedef long long LINT;
typedef unsigned long long ULINT;
typedef std::vector<LINT> LitVector;  // a clause: signed 64-bit literals, 0 never a literal
typedef uint64_t XLINT;                // a level index, 0 the most important

// Order of literals by absolute value; a literal and its negation are equivalent.
// Compared as unsigned integers so the order stays exact for every 64-bit id.
struct AbsLitLess {
  bool operator()(LINT a, LINT b) const {
    return static_cast<ULINT>(a < 0 ? -a : a) < static_cast<ULINT>(b < 0 ? -b : b);
  }
};

// Sorts a clause by absolute value and drops adjacent equal literals, in place.
// x and -x both stay: a tautology is passed on as it is.
inline void normalise_clause(LitVector& clause) {
  if (clause.empty()) return;
  std::sort(clause.begin(), clause.end(), AbsLitLess());
  clause.erase(std::unique(clause.begin(), clause.end()), clause.end());
}
