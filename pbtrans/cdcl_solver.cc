// The CDCL search of the translator's solver: restarts with growing conflict budgets,
// first-UIP learning with recursive minimisation, activity-ordered decisions with a small
// share of random ones, and deletion of inactive learnt clauses. The clause database,
// propagation and top-level simplification are in pb_sat.cc.
#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdio>

#include "pbtrans/pb_sat.hh"

namespace pbt {
namespace Cdcl {

// Decides whether the clauses can be satisfied under a list of assumptions. solve() gives each
// assumption its own decision level, then repeats search() with growing budgets until the answer
// is true or false. search() alternates propagation with decisions; on a conflict analyze()
// derives a new clause, cancelUntil() rewinds the trail and the clause's first literal is enqueued
// with that clause as its reason. These steps share the trail, the level starts in decision_starts
// and the per-variable reasons and levels, so they must stay in step.
bool reduceDB_lt::operator()(Clause* x, Clause* y) const {
  return x->size() > 2 && (y->size() == 2 || x->activity() < y->activity());
}

void Solver::claBump(Clause* c) {
  float a = c->activity() + (float)clause_bump;
  c->setActivity(a);
  if (a > 1e20) claRescaleActivity();
}

// Scaling the increment by the same factor as the activities keeps their relative weight.
// Rescaling once a value passes 1e20 stays well below the float limit of about 3.4e38.
void Solver::claRescaleActivity() {
  for (int i = 0; i < learnt_clauses.size(); i++)
    learnt_clauses[i]->setActivity(learnt_clauses[i]->activity() * 1e-20f);
  clause_bump *= 1e-20;
}

// Keeps levels up to lvl. decision_starts[lvl] is where level lvl + 1 begins: with starts {3, 7}
// and ten trail entries, cancelUntil(1) undoes entries 9 to 7 and leaves seven. A level not below
// the current one changes nothing.
void Solver::cancelUntil(int lvl) {
  if (decisionLevel() <= lvl) return;
  int stop = decision_starts[lvl];
  for (int c = trail.size() - 1; c >= stop; c--) {
    Var x = var(trail[c]);
    assignment[x] = l_Undef;
    reason[x] = LitClauseUnion();
    var_order.undo(x);
  }
  trail.shrink(trail.size() - stop);
  decision_starts.shrink(decision_starts.size() - lvl);
  propagation_head = trail.size();
}

// The level is opened before the enqueue, so it exists even when the result is false and still has
// to be cancelled.
bool Solver::assume(Lit p) {
  decision_starts.push(trail.size());
  return enqueue(p);
}

void Solver::record(const vec<Lit>& clause) {
  Clause* c;
  newClause(clause, true, c);
  enqueue(clause[0], c != nullptr ? LitClauseUnion::ofClause(c) : LitClauseUnion());
  if (c != nullptr) learnt_clauses.push(c);
}

// Walks the trail backwards from the conflict, replacing current-level literals by their reasons
// until one is left, the first UIP. Its negation becomes learnt[0]; backtrack_level is the highest
// level among the others, or 0 if there are none.
void Solver::analyze(Clause* conflict, vec<Lit>& learnt, int& backtrack_level) {
  learnt.clear();
  learnt.push(lit_Undef);  // room for the asserting literal
  backtrack_level = 0;
  int pending = 0;
  Lit p = lit_Undef;
  int index = trail.size() - 1;
  LitClauseUnion r = LitClauseUnion::ofClause(conflict);

  do {
    // Literals of the reason that are false now; a binary reason stands for the clause
    // (implied literal, negation of the literal it holds).
    Lit single;
    Lit* lits;
    int n;
    if (r.isLit()) {
      single = ~r.lit();
      lits = &single;
      n = 1;
    } else {
      Clause& c = *r.clause();
      if (c.learnt()) claBump(&c);
      // In a reason clause position 0 holds the implied literal, which is p itself and must be
      // skipped; the conflict clause is read whole.
      int from = p == lit_Undef ? 0 : 1;
      lits = &c[from];
      n = c.size() - from;
    }
    for (int k = 0; k < n; k++) {
      Lit q = lits[k];
      Var x = var(q);
      // Level 0 literals are false for good and add nothing to the clause. The mark keeps a
      // variable from being counted in pending twice.
      if (var_marks[x] || level[x] <= 0) continue;
      varBumpActivity(x);
      var_marks[x] = 1;
      if (level[x] == decisionLevel()) {
        pending++;
      } else {
        learnt.push(q);
        if (level[x] > backtrack_level) backtrack_level = level[x];
      }
    }
    while (!var_marks[var(trail[index])]) index--;
    p = trail[index--];
    r = reason[var(p)];
    var_marks[var(p)] = 0;
    pending--;
  } while (pending > 0);
  learnt[0] = ~p;

  // A literal is redundant when its reason's other literals are all in the clause or
  // (recursively) redundant themselves. The level mask prunes the walk early: a literal of a
  // level that no kept literal has can not be explained by them.
  unsigned abstract_levels = 0;
  // Levels 3 and 35 share bit 3. Such a collision can only cost a longer walk, since removable()
  // still has to reach marked literals.
  for (int i = 1; i < learnt.size(); i++) abstract_levels |= 1u << (level[var(learnt[i])] & 31);
  // Copied before the clause is compacted, so that the marks of dropped literals are cleared at
  // the end too.
  learnt.copyTo(marked_lits);
  int before = learnt.size();
  int j = 1;
  for (int i = 1; i < learnt.size(); i++)
    if (reason[var(learnt[i])].isNull() || !removable(learnt[i], abstract_levels)) learnt[j++] = learnt[i];
  learnt.shrink(learnt.size() - j);
  stats.learnt_literals_before_min += before;
  stats.learnt_literals_after_min += learnt.size();
  for (int i = 0; i < marked_lits.size(); i++) var_marks[var(marked_lits[i])] = 0;
}

// Explores reasons with an explicit stack instead of recursion. On success the new marks stay, so
// later calls reuse the variables already explained; marked_lits records them for analyze() to
// clear.
bool Solver::removable(Lit p, unsigned abstract_levels) {
  redundancy_stack.clear();
  redundancy_stack.push(p);
  int top = marked_lits.size();
  while (redundancy_stack.size() > 0) {
    Lit q = redundancy_stack.last();
    redundancy_stack.pop();
    LitClauseUnion r = reason[var(q)];
    assert(!r.isNull());
    Lit single;
    Lit* lits;
    int n;
    if (r.isLit()) {
      single = ~r.lit();
      lits = &single;
      n = 1;
    } else {
      Clause& c = *r.clause();
      lits = &c[1];
      n = c.size() - 1;
    }
    for (int k = 0; k < n; k++) {
      Lit l = lits[k];
      Var x = var(l);
      if (var_marks[x] || level[x] <= 0) continue;
      if (!reason[x].isNull() && (abstract_levels & (1u << (level[x] & 31))) != 0) {
        var_marks[x] = 1;
        redundancy_stack.push(l);
        marked_lits.push(l);
      } else {
        // This walk failed, so only the marks it added, from top on, are withdrawn; earlier ones
        // remain valid.
        for (int i = top; i < marked_lits.size(); i++) var_marks[var(marked_lits[i])] = 0;
        marked_lits.shrink(marked_lits.size() - top);
        return false;
      }
    }
  }
  return true;
}

// Sorting puts long, inactive clauses first and binary ones last. The first half loses every long
// clause that is not locked, the second half only those below the limit: with 10 clauses and an
// increment of 1 that is 0.1. A locked clause is kept because it is still in use as a reason.
void Solver::reduceDB() {
  if (learnt_clauses.size() == 0) return;
  double limit = clause_bump / learnt_clauses.size();
  sort(learnt_clauses, reduceDB_lt());
  int i, j;
  for (i = j = 0; i < learnt_clauses.size() / 2; i++) {
    Clause* c = learnt_clauses[i];
    if (c->size() > 2 && !locked(c))
      remove(c);
    else
      learnt_clauses[j++] = c;
  }
  for (; i < learnt_clauses.size(); i++) {
    Clause* c = learnt_clauses[i];
    if (c->size() > 2 && !locked(c) && c->activity() < limit)
      remove(c);
    else
      learnt_clauses[j++] = c;
  }
  learnt_clauses.shrink(learnt_clauses.size() - j);
}

// Each assigned variable counts 1/n to the power of its level. With n = 4, two variables at level
// 0 and one at level 1 give (1 + 1 + 0.25) / 4 = 0.5625.
double Solver::progressEstimate() const {
  int n = nVars();
  if (n == 0) return 0;  // nothing to decide: no progress to measure
  double f = 1.0 / n, progress = 0;
  for (int i = 0; i < trail.size(); i++) progress += std::pow(f, level[var(trail[i])]);
  return progress / n;
}

// Returns l_Undef when the conflict budget is used up, with the trail back at root_level. A
// negative budget means no limit. l_False may hold only under the current assumptions.
lbool Solver::search(int conflict_budget, int learnt_budget, const SearchParams& params) {
  if (!consistent) return l_False;
  stats.search_count++;
  model.clear();
  setDecays(params);
  int conflicts = 0;
  vec<Lit> learnt;

  for (;;) {
    Clause* conflict = propagate();
    if (conflict != nullptr) {
      stats.conflict_count++;
      if (decisionLevel() == root_level) return l_False;
      int backtrack_level;
      analyze(conflict, learnt, backtrack_level);
      // Never goes below root_level, which would undo assumptions: a backtrack level of 1 with
      // three assumption levels stops at 3.
      cancelUntil(std::max(backtrack_level, root_level));
      Clause* c;
      newClause(learnt, true, c);
      enqueue(learnt[0], c != nullptr ? LitClauseUnion::ofClause(c) : LitClauseUnion());
      if (c != nullptr) learnt_clauses.push(c);
      decayActivities();
      conflicts++;
      continue;
    }

    if (conflict_budget >= 0 && conflicts >= conflict_budget) {
      stats.progress_estimate = progressEstimate();
      cancelUntil(root_level);
      return l_Undef;
    }
    if (decisionLevel() == 0) {
      simplifyDB();
      if (!consistent) return l_False;
    }
    // The trail size is an allowance for clauses locked as reasons: with a budget of 1000 and 200
    // assigned variables, reduction starts at 1200 learnt clauses.
    if (learnt_budget >= 0 && learnt_clauses.size() - trail.size() >= learnt_budget) reduceDB();

    stats.decision_count++;
    // With no variable at all the random generator is not drawn from either.
    Lit next = nVars() == 0 ? lit_Undef : chooseDecision(params.random_var_freq);
    if (next == lit_Undef) {
      // Copied first, because cancelUntil() clears the assignments.
      assignment.copyTo(model);
      cancelUntil(root_level);
      return l_True;
    }
    decision_starts.push(trail.size());
    enqueue(next);
  }
}

namespace {
// A budget that has outgrown the 32-bit range stays at its largest value.
int budget(double b) { return b >= (double)INT_MAX ? INT_MAX : (int)b; }
}  // namespace

void Solver::printProgressRow(int learnt_budget) const {
  reportSearchRow(stats.conflict_count, stats.problem_clause_count, stats.problem_literal_count, learnt_budget,
                  stats.learnt_clause_count, stats.learnt_literal_count, stats.progress_estimate);
}

// Must be called at level 0, and returns there. A conflict before any assumption marks the solver
// inconsistent for good, while a failing assumption only ends this call.
bool Solver::solve(const vec<Lit>& assumptions) {
  assert(decisionLevel() == 0);
  if (!consistent) return false;
  if (propagate() != nullptr) {
    consistent = false;
    return false;
  }
  simplifyDB();
  if (!consistent) return false;

  for (int i = 0; i < assumptions.size(); i++) {
    decision_starts.push(trail.size());
    if (!enqueue(assumptions[i]) || propagate() != nullptr) {
      cancelUntil(0);
      return false;
    }
  }
  root_level = decisionLevel();

  SearchParams params;
  double conflict_budget = 100;
  double learnt_budget = problem_clauses.size() / 3;
  if (verbosity > 0) {
    reportf("==================================[PBTRANS+]==================================\n");
    reportf("| %-9s | %-16s | %-32s | %-8s |\n", "Conflicts", "Original", "Learnt", "Progress");
    reportf("| %9s | %7s %8s | %7s %7s %8s %7s | %8s |\n", "", "Clauses", "Literals", "Max", "Clauses",
            "Literals", "LPC", "");
    reportSearchRule();
  }

  lbool status = l_Undef;
  while (status == l_Undef) {
    if (verbosity > 0) printProgressRow(budget(learnt_budget));
    // Conflict budgets run 100, 150, 225; with 3000 problem clauses the learnt budgets run 1000,
    // 1100, 1210.
    status = search(budget(conflict_budget), budget(learnt_budget), params);
    conflict_budget *= 1.5;
    learnt_budget *= 1.1;
  }
  if (verbosity > 0) reportSearchRule();
  cancelUntil(0);
  return status == l_True;
}

// Writes DIMACS, whose variables start at 1 because 0 ends a clause: variable 0 is printed as 1,
// or -1 when negated. Units count as clauses in the header.
bool Solver::exportClauses(const char* path) const {
  vec<Clause*> clauses;
  vec<Lit> units;
  exportClauses(clauses, units);
  FILE* out = fopen(path, "wb");
  if (out == nullptr) return false;
  int max_var = 0;  // "p cnf 0 0" for an empty set: DIMACS has no negative variable count
  for (int i = 0; i < units.size(); i++) max_var = std::max(max_var, var(units[i]) + 1);
  for (int i = 0; i < clauses.size(); i++)
    for (int k = 0; k < clauses[i]->size(); k++) max_var = std::max(max_var, var((*clauses[i])[k]) + 1);
  fprintf(out, "p cnf %d %d\n", max_var, units.size() + clauses.size());
  for (int i = 0; i < units.size(); i++)
    fprintf(out, "%d 0\n", sign(units[i]) ? -(var(units[i]) + 1) : var(units[i]) + 1);
  for (int i = 0; i < clauses.size(); i++) {
    const Clause& c = *clauses[i];
    for (int k = 0; k < c.size(); k++) fprintf(out, "%s%d ", sign(c[k]) ? "-" : "", var(c[k]) + 1);
    fprintf(out, "0\n");
  }
  // Closing writes out what is still buffered, so a failure there also returns false.
  return fclose(out) == 0;
}

}  // namespace Cdcl
}  // namespace pbt
