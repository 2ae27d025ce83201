/*
 * Chooses decisions from a binary heap in which positions mirrors elements, so a variable is found
 * and moved without a search. Variables that get a value may stay in the heap; select drops them
 * when they reach the root, and undo puts decision variables back on backtracking.
 */
#include "pbtrans/core/var_order.hh"

#include <cassert>

namespace pbt {

void Heap::insert(Var v) {
  positions.growTo(v + 1, 0);
  assert(!inHeap(v));
  elements.push(v);
  percolateUp(elements.size() - 1);
}

void Heap::percolateUp(int i) {
  Var v = elements[i];
  // Stopping at 1 keeps the dummy in slot 0 out of the comparisons.
  while (i > 1 && before(v, elements[i / 2])) {
    elements[i] = elements[i / 2];
    positions[elements[i]] = i;
    i /= 2;
  }
  elements[i] = v;
  positions[v] = i;
}

void Heap::percolateDown(int i) {
  Var v = elements[i];
  int n = elements.size();
  for (;;) {
    int child = 2 * i;
    if (child >= n) break;
    if (child + 1 < n && before(elements[child + 1], elements[child])) child++;
    if (!before(elements[child], v)) break;
    elements[i] = elements[child];
    positions[elements[i]] = i;
    i = child;
  }
  elements[i] = v;
  positions[v] = i;
}

Var Heap::removeMax() {
  assert(!empty());
  Var top = elements[1];
  positions[top] = 0;
  Var last = elements.last();
  elements.pop();
  // When one element was left, last is top itself, and storing it again would undo the removal.
  if (elements.size() > 1) {
    elements[1] = last;
    positions[last] = 1;
    percolateDown(1);
  }
  return top;
}

void VarOrder::newVar(bool decision_var) {
  int n = assignment.size();
  decision_flags.growTo(n, (char)decision_var);
  heap.positions.growTo(n, 0);
  if (decision_var) heap.insert(n - 1);
}

void VarOrder::reserve(int n) {
  decision_flags.grow(n);
  heap.positions.grow(n);
  heap.elements.grow(n + 1);
}

Lit VarOrder::select(double random_var_freq, const vec<char>& preferred_polarity) {
  Var next = var_Undef;
  if (random_var_freq > drand(random_seed) && assignment.size() > 0) {
    Var v = (Var)(drand(random_seed) * assignment.size());
    // The drawn variable is not taken out of the heap, which is why undo checks inHeap before
    // inserting.
    if (assignment[v] == l_Undef && decision_flags[v]) next = v;
  }
  while (next == var_Undef) {
    if (heap.empty()) return lit_Undef;
    Var v = heap.removeMax();
    if (assignment[v] == l_Undef) next = v;
  }
  // Without a preference the literal is negated too, so a new variable is first tried as false.
  return Lit(next, preferred_polarity[next] != (char)l_True.toInt());
}

}  // namespace pbt
