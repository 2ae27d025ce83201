// Polarity-aware clausification of translator formulas into the translator's solver:
// a node gets one variable and only the clauses of the polarities in which it is used;
// chains of single-use conjunctions are flattened into one wide conjunction.
#pragma once

#include "pbtrans/pb_formula.hh"
#include "pbtrans/pb_sat.hh"

namespace pbt {

// Clausifies every root and appends each root's literal to `out`. first_node: the node
// count before the roots were built. The clausifier's tables hold the nodes from there on in
// arrays and the older ones, which the roots share with earlier translations, in hash maps;
// either way the clauses are the same, only the time differs.
void clausify(Solver& solver, const vec<Formula>& roots, vec<Lit>& out, int first_node = FEnv::nodeCount());
// The same, then asserts every root literal as a unit.
void clausify(Solver& solver, const vec<Formula>& roots, int first_node = FEnv::nodeCount());

}  // namespace pbt
