// What the translator's two CDCL searches (Cdcl::Solver, the clause database, and
// Simp::Solver, the simplifier) keep alike: the decay parameters of one search, the
// assignment, activities and preferred polarities with the decision order over them, the
// activity bookkeeping, and the rows of the progress table.
#pragma once

#include <cstdint>

#include "pbtrans/core/pb_types.hh"
#include "pbtrans/core/var_order.hh"

namespace pbt {

// Decay factors and the share of random decisions of one search; the defaults are the
// values both solvers search with.
struct SearchParams {
  double var_decay = 0.95, clause_decay = 0.999, random_var_freq = 0.02;
};

// Activities are never decayed one by one: after each conflict the increments grow by the
// inverse decays instead, and activities and increments shrink together before they leave
// the range of their floating-point type. A negative var_decay_mult keeps the order static.
class SearchCore {
public:
  vec<lbool> assignment;  // declared before var_order, which refers to it
  vec<double> var_activity;
  vec<char> preferred_polarity;  // an lbool in one byte, l_Undef at creation
  double var_bump = 1.0, var_decay_mult = 1.0;
  double clause_bump = 1.0, clause_decay_mult = 1.0;
  VarOrder var_order;

  SearchCore() : var_order(assignment, var_activity) {}
  SearchCore(const SearchCore&) = delete;
  SearchCore& operator=(const SearchCore&) = delete;

  int nVars() const { return assignment.size(); }
  lbool value(Var x) const { return assignment[x]; }
  lbool value(Lit p) const { return litValue(assignment[var(p)], p); }

  // The entries of a new variable here: unassigned, activity 0, no preferred polarity, a
  // decision candidate when decision_var. Returns the variable.
  Var newVar(bool decision_var);
  // Room for n variables in these tables.
  void reserveVars(int n);

  // The start of one search with `params`.
  void setDecays(const SearchParams& params) {
    var_decay_mult = 1 / params.var_decay;
    clause_decay_mult = 1 / params.clause_decay;
  }
  // After each conflict.
  void decayActivities() {
    if (var_decay_mult >= 0) var_bump *= var_decay_mult;
    clause_bump *= clause_decay_mult;
  }
  void varBumpActivity(Var v) {
    if (var_decay_mult < 0) return;
    if ((var_activity[v] += var_bump) > 1e100) varRescaleActivity();
    if (var_order.heap.inHeap(v)) var_order.heap.increase(v);
  }
  void varRescaleActivity();
  Lit chooseDecision(double random_var_freq) { return var_order.select(random_var_freq, preferred_polarity); }
};

// The progress table of a search, through reportf: its rule line, and one row of
// conflicts, problem clauses and literals, the learnt-clause limit, learnt clauses and
// literals with literals per clause, and progress as a fraction (printed in per cent).
void reportSearchRule();
void reportSearchRow(int64_t conflicts, int64_t clauses, int64_t literals, int limit, int64_t learnts,
                     int64_t learnt_literals, double progress);

}  // namespace pbt
