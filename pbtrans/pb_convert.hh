// The translations of one stored constraint into formulas besides the decision diagram
// (pb_solver.hh): binary adders with comparators, and sorting networks over a searched
// mixed-radix base. convertPbs chooses among the three by opt_convert.
#pragma once

#include "pbtrans/pb_hardware.hh"
#include "pbtrans/pb_solver.hh"

namespace pbt {

// Appends formulas whose conjunction says xs <= ys as binary numbers.
void lte(const vec<Formula>& xs, const vec<Formula>& ys, vec<Formula>& out);
// Appends formulas whose conjunction says lo <= sum <= hi, through addPb.
void linearAddition(const Linear& c, vec<Formula>& out);

// A sorter translation that outgrows its node budget; caught inside buildConstraint.
struct Exception_TooBig {};

// out = the sorted vector of ps[i], each repeated Cs[i] times; Exception_TooBig once the
// nodes made since the node table's last mark outnumber max_cost.
void buildSorter(const vec<Formula>& ps, const vec<int>& Cs, vec<Formula>& out, int max_cost = INT32_MAX);
// Appends the |base| + 1 digits of num in the mixed radix `base`, lowest first.
void convert(Int num, const vec<int>& base, vec<int>& out);
// True when the sum's digits 0 .. n-1, read off the digit outputs, are at least num's.
Formula lexComp(int n, const vec<int>& num, const vec<vec<Formula>>& digits);
// Depth-first search of the base (primes 2..17) with the fewest sorter inputs; beyond a
// fixed amount of work it keeps the best base found so far.
void optimizeBase(const vec<Int>& seq, int carry_ins, const vec<Int>& rhs, int cost, vec<int>& base,
                  int& best_cost, vec<int>& best_base);
// The sorters of digit `digit` and above; appends one entry per digit to out_digits.
void buildConstraint(const vec<Formula>& ps, const vec<Int>& Cs, const vec<Formula>& carry,
                     const vec<int>& base, int digit, vec<vec<Formula>>& out_digits, int max_cost);
// The whole sorter translation of c; _undef_ when it needs more than max_cost nodes.
Formula buildConstraint(const Linear& c, int max_cost);

// Appends the formulas of c (their conjunction is the constraint) made by the strategy
// opt_convert. The mixed strategy gives the diagram opt_bdd_thres times the adders'
// estimated cost in nodes, then the sorter opt_sort_thres times it, then takes adders.
void convertConstraint(Linear& c, vec<Formula>& out);

}  // namespace pbt
