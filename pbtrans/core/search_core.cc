/*
 * Keeps the per-variable tables of a search in step and prints its progress rows. newVar appends
 * to each table, and bumping calls varRescaleActivity once an activity passes 1e100.
 */
#include "pbtrans/core/search_core.hh"

namespace pbt {

Var SearchCore::newVar(bool decision_var) {
  Var v = nVars();
  // This goes first: var_order.newVar derives the new variable's index from the size of
  // assignment.
  assignment.push(l_Undef);
  var_activity.push(0.0);
  preferred_polarity.push((char)l_Undef.toInt());
  var_order.newVar(decision_var);
  return v;
}

void SearchCore::reserveVars(int n) {
  assignment.grow(n);
  var_activity.grow(n);
  preferred_polarity.grow(n);
  var_order.reserve(n);
}

void SearchCore::varRescaleActivity() {
  // One common factor reverses no pair of activities, so the heap needs no rebuild.
  for (int i = 0; i < nVars(); i++) var_activity[i] *= 1e-100;
  var_bump *= 1e-100;
}

void reportSearchRule() {
  reportf("==============================================================================\n");
}

void reportSearchRow(int64_t conflicts, int64_t clauses, int64_t literals, int limit, int64_t learnts,
                     int64_t learnt_literals, double progress) {
  double per_clause = learnts == 0 ? 0.0 : (double)learnt_literals / (double)learnts;
  reportf("| %9d | %7d %8d | %7d %7d %8d %7.1f | %6.3f %% |\n", (int)conflicts, (int)clauses, (int)literals,
          limit, (int)learnts, (int)learnt_literals, per_clause, progress * 100);
}

}  // namespace pbt
