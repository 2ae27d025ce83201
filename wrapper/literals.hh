// The literals every layer shares: a literal is a signed 64-bit integer (the variable id,
// or its negation), a clause a vector of them, and one normal form for clauses. The
// solvers inside the process take a literal as a code instead, 2v for v and 2v + 1 for
// -v (MiniSat's Lit holds the same code); the conversions between the forms are here and
// nowhere else.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

typedef long long LINT;
typedef unsigned long long ULINT;
typedef std::vector<LINT> LitVector;  // a clause: signed 64-bit literals, 0 never a literal
typedef uint64_t XLINT;                // a level index, 0 the most important

// The variable of literal l, |l|, computed in unsigned arithmetic so that it is exact
// for every 64-bit value.
inline ULINT var_of(LINT l) { return l < 0 ? 0 - static_cast<ULINT>(l) : static_cast<ULINT>(l); }

// The literal of variable var (at most INT64_MAX) with the given sign: -var or var.
inline LINT signed_lit(ULINT var, bool negative) {
  assert(var <= static_cast<ULINT>(INT64_MAX));
  return negative ? -static_cast<LINT>(var) : static_cast<LINT>(var);
}

// Literal l as a code: 2v for v, 2v + 1 for -v. Every literal has one (the largest,
// 2 * INT64_MAX + 1, is the largest unsigned 64-bit value).
inline ULINT to_lit_code(LINT l) {
  assert(l != 0 && l != INT64_MIN);
  const ULINT v = var_of(l);
  return l > 0 ? 2 * v : 2 * v + 1;
}

// The variable of code c.
inline ULINT code_var(ULINT c) { return c >> 1; }

// The literal whose code is c (c >= 2: codes 0 and 1 belong to variable 0).
inline LINT from_lit_code(ULINT c) {
  assert(c >= 2);
  return signed_lit(code_var(c), (c & 1) != 0);
}

// The largest variable whose codes fit a signed 32-bit integer: the literal width of
// MiniSat and of the rodozo solver.
constexpr ULINT MAX_VAR32 = (static_cast<ULINT>(INT32_MAX) - 1) / 2;

// Literal l as a 32-bit code. A variable above MAX_VAR32 is first handed to too_large,
// which ends the run: each solver says in its own message which literals it cannot take.
template <class TooLarge>
inline int32_t to_code32(LINT l, TooLarge too_large) {
  const ULINT v = var_of(l);
  if (v > MAX_VAR32) too_large(v);
  return static_cast<int32_t>(to_lit_code(l));
}

// Order of literals by absolute value; a literal and its negation are equivalent.
// Compared as unsigned integers so the order stays exact for every 64-bit id.
struct AbsLitLess {
  bool operator()(LINT a, LINT b) const { return var_of(a) < var_of(b); }
};

// Sorts a clause by absolute value and drops adjacent equal literals, in place.
// x and -x both stay: a tautology is passed on as it is.
inline void normalise_clause(LitVector& clause) {
  if (clause.empty()) return;
  std::sort(clause.begin(), clause.end(), AbsLitLess());
  clause.erase(std::unique(clause.begin(), clause.end()), clause.end());
}

// Whether a clause is in the form normalise_clause leaves: sorted by absolute value,
// no two adjacent literals equal.
inline bool is_normalised(const LitVector& clause) {
  for (std::size_t i = 1; i < clause.size(); ++i)
    if (AbsLitLess()(clause[i], clause[i - 1]) || clause[i] == clause[i - 1]) return false;
  return true;
}

// MiniSat's literal, declared only: its header defines l_True, l_False and l_Undef as
// macros, which the translator's own truth values, read beside this header, would meet.
// The MiniSat conversions are therefore compiled in literals.cc; a caller includes
// MiniSat's header to use the literal it gets.
namespace Minisat {
struct Lit;
}

// The largest variable whose literal codes fit MiniSat's 32-bit signed literals.
constexpr uint64_t MS_MAX_VAR = MAX_VAR32;

// Ends the run (message, code 1) when variable var cannot be given to MiniSat.
void check_ms_var(uint64_t var);

// A signed 64-bit literal as a MiniSat literal; ends the run when it does not fit.
Minisat::Lit to_ms_lit(LINT l);

// A MiniSat literal as a signed 64-bit literal.
LINT from_ms_lit(Minisat::Lit p);
