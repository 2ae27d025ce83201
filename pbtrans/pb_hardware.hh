// Circuits on translator formulas: full adders and the binary sum of weighted literals,
// and odd-even merge sorting of formula vectors. Binary numbers are vec<Formula> with bit 0
// first; a sorted vector's entry i is true exactly when at least i + 1 of its inputs are.
#pragma once

#include "pbtrans/pb_formula.hh"

namespace pbt {

// Exclusive or, folded on constants and on equal or opposite operands; otherwise the
// negated equivalence node of the two bases with the signs folded in.
Formula Xor(Formula a, Formula b);
// Full-adder sum (exclusive or of three) and carry (majority of three), folded as far as
// constants and equal or opposite operands allow; otherwise one shared full-adder node.
Formula fa_sum(Formula x, Formula y, Formula z);
Formula fa_carry(Formula x, Formula y, Formula z);

// The number of one bits over the binary forms of the coefficients: about the number of
// full adders that addPb needs.
int estimatedAdderCost(const class Linear& c);

// out = xs + ys.
void rippleAdder(const vec<Formula>& xs, const vec<Formula>& ys, vec<Formula>& out);
// Appends the binary sum of Cs[i] * ps[i]: at most `bits` exact bits, then (when the sum
// may reach 2^bits) one bit that is true exactly when it does.
void addPb(const vec<Formula>& ps, const vec<Int>& Cs, vec<Formula>& out, int bits);

// Merges the two sorted halves of fs[begin, end) in place; end - begin is a power of two.
// False, with fs left half merged, once more than max_nodes nodes have been made since the
// node table's last mark: a network of n inputs has about n log2(n)^2 / 4 comparators, so a
// translation that outgrows its budget stops there instead of building the whole of it.
bool oddEvenMerge(vec<Formula>& fs, int begin, int end, int max_nodes = INT32_MAX);
// Sorts fs in place; false as oddEvenMerge.
bool oddEvenSort(vec<Formula>& fs, int max_nodes = INT32_MAX);

}  // namespace pbt
