// Debugging notation of the translator, printed through reportf (lines prefixed "c ",
// never ended here): "-oo", "+oo" or decimal coefficients, "~x3" or a variable's name for
// literals, "v3" or "@12" for formulas, "2*x  3*~y" for term lists and "... in [lo,hi]"
// for stored constraints.
#pragma once

#include "pbtrans/pb_formula.hh"
#include "pbtrans/pb_solver.hh"

namespace pbt {

// Names of the variables that dump(Lit) prints; null prints "x" and the index. The
// constraint store that sets it (addGoal) clears it again when it is destroyed.
extern const vec<char*>* debug_names;

void dump(Int num);
void dump(Lit p);
void dump(Formula f);
void dump(const vec<Lit>& ps, const vec<Int>& cs);
void dump(const vec<Formula>& ps, const vec<Int>& cs);
// Each literal followed by its value: ":1" true, ":0" false, ":?" unassigned.
void dump(const vec<Lit>& ps, const vec<Int>& cs, const vec<lbool>& assigns);
void dump(const Linear& c);
void dump(const Linear& c, const vec<lbool>& assigns);

}  // namespace pbt
