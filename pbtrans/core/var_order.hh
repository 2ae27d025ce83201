// The decision order of the translator's CDCL searches (the clause database's and the
// simplifier's): a binary max-heap of variables by activity, and the choice of the next
// decision from it, with a share of random choices.
#pragma once

#include "pbtrans/core/pb_types.hh"

namespace pbt {

// Binary max-heap of variables by activity. Position 0 holds a dummy, so the root is at 1
// and the parent of position i is at i / 2.
class Heap {
  const vec<double>& activity;

public:
  vec<int> elements;
  vec<int> positions;  // index in elements, 0 = not in the heap

  explicit Heap(const vec<double>& act) : activity(act) { elements.push(-1); }
  bool empty() const { return elements.size() <= 1; }
  bool inHeap(Var v) const { return v < positions.size() && positions[v] != 0; }
  void insert(Var v);
  // Restores the order after the activity of v grew.
  void increase(Var v) { percolateUp(positions[v]); }
  Var removeMax();

private:
  bool before(Var a, Var b) const { return activity[a] > activity[b]; }
  void percolateUp(int i);
  void percolateDown(int i);
};

// Decision order over a solver's assignment and activities: the heap, the random generator
// and the decision flags (a variable without its flag is never decided).
class VarOrder {
public:
  const vec<lbool>& assignment;
  const vec<double>& activity;
  Heap heap;
  double random_seed = sort_seed_default;
  vec<char> decision_flags;

  VarOrder(const vec<lbool>& ass, const vec<double>& act) : assignment(ass), activity(act), heap(act) {}
  // The solver has just appended the new variable's assignment and activity.
  void newVar(bool decision_var);
  // Room for n variables, so that creating them reallocates nothing here.
  void reserve(int n);
  // v lost its value on backtracking: a decision variable is a candidate again.
  void undo(Var v) {
    if (decision_flags[v] && !heap.inHeap(v)) heap.insert(v);
  }
  // The next decision: with probability random_var_freq a variable drawn at random, taken
  // when it is an unassigned decision variable; otherwise the unassigned variable of highest
  // activity. Positive only where preferred_polarity holds l_True; lit_Undef when every
  // variable has a value.
  Lit select(double random_var_freq, const vec<char>& preferred_polarity);
};

}  // namespace pbt
