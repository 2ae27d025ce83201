// The simplification driver: passes of subsumption and variable elimination until few new
// clauses appear; and the two clause-shortening procedures based on trial assignments.
#include <sys/resource.h>

#include "pbtrans/simp/simp_solver.hh"

namespace pbt {
namespace Simp {

void Solver::simplifyBySubsumption(bool with_var_elim) {
  propagateToplevel();
  if (!consistent) {
    if (verbosity > 0) reportf("(contradiction during subsumption)\n");
    return;
  }
  int start_clauses = nProblemClauses();
  int start_literals = problem_literal_count;
  int eliminated_before = nEliminated();

  for (;;) {
    if (!subsumptionPhase()) return;
    if (!(with_var_elim && opt_var_elim)) break;

    vec<int> order;
    orderVarsForElim(order);
    for (bool first = true;; first = false) {
      int sweep_start = nProblemClauses();
      if (opt_pure_literal) {
        for (int i = 0; i < touched_list.size(); i++) {
          Var v = touched_list[i];
          if (value(v) != l_Undef || eliminated_vars[v] || frozen[v]) continue;
          int p = occurrence_counts[toInt(Lit(v))], n = occurrence_counts[toInt(~Lit(v))];
          if (p == 0 && n > 0)
            enqueue(~Lit(v));
          else if (n == 0 && p > 0)
            enqueue(Lit(v));
        }
        propagateToplevel();
      }
      if (!first) {
        order.clear();
        for (int i = 0; i < touched_list.size(); i++) {
          Var v = touched_list[i];
          touched_vars[v] = 0;
          if (!eliminated_vars[v]) order.push(v);
        }
        touched_list.clear();
      }
      if (order.size() == 0) break;
      int changed = 0;
      for (int i = 0; i < order.size(); i++) {
        if (verbosity > 0 && (i % 1000 == 999 || i == order.size() - 1))
          reportf("  -- var.elim.:  %d/%d          \r", i + 1, order.size());
        collectGarbageIfLarge();
        if (!maybeEliminate(order[i])) continue;
        changed++;
        propagateToplevel();
        if (!consistent) {
          if (verbosity > 0) reportf("(contradiction during subsumption)\n");
          return;
        }
      }
      if (changed == 0) break;
      if (verbosity > 1)
        reportf("  #clauses-removed: %-8d #var-elim: %d\n", sweep_start - nProblemClauses(), changed);
    }
    if (added_set.size() < 101) break;
  }

  if (nEliminated() > eliminated_before) removeLearntsWithEliminated();
  collectGarbage();
  stats.simplified_clauses = nProblemClauses();
  if ((nProblemClauses() != start_clauses || problem_literal_count != start_literals) && verbosity > 0)
    reportf("| %9d | %7d %8d | %7s %7d %8s %7s | %6s   | %d/%d\n", (int)stats.conflict_count,
            nProblemClauses(), problem_literal_count, "--", nLearntClauses(), "--", "--", "--",
            nProblemClauses() - start_clauses, problem_literal_count - start_literals);
  if (opt_pre_sat) writeSimplified();
}

// Learnt clauses are not in the occurrence lists under occ_ProblemOnly, so an elimination
// does not see them. One that mentions an eliminated variable is implied by the original
// formula but no longer by the simplified one: the search must not read it.
void Solver::removeLearntsWithEliminated() {
  for (int i = 0; i < learnt_clauses.size(); i++) {
    Clause c = learnt_clauses[i];
    if (c == Clause_NULL) continue;
    for (int k = 0; k < c->size(); k++)
      if (eliminated_vars[var((*c)[k])]) {
        removeClause(c);
        break;
      }
  }
}

namespace {

// Literals of the asserted negations that led to the conflict (or to the true literal),
// found by walking the trail back from the end; `kept` starts as the caller set it. Every
// mark set here is on a true trail literal, so the walk clears them all. Reasons are read
// only above level 0: top-level propagation may have removed the clauses behind level 0.
void analyzeTrial(Solver& s, Clause start, Lit true_lit, vec<Lit>& kept) {
  vec<char>& marks = s.lit_marks;
  if (start != Clause_NULL) {
    for (int i = 0; i < start->size(); i++) marks[toInt(~(*start)[i])] = 1;
  } else if (s.level[var(true_lit)] > 0) {
    Clause r = s.reason[var(true_lit)];
    if (r != Clause_NULL)
      for (int i = 0; i < r->size(); i++)
        if ((*r)[i] != true_lit) marks[toInt(~(*r)[i])] = 1;
  }
  for (int i = s.trail.size() - 1; i >= 0; i--) {
    Lit t = s.trail[i];
    if (!marks[toInt(t)]) continue;
    marks[toInt(t)] = 0;
    if (s.level[var(t)] == 0) continue;
    Clause r = s.reason[var(t)];
    if (r != Clause_NULL) {
      for (int k = 0; k < r->size(); k++)
        if ((*r)[k] != t) marks[toInt(~(*r)[k])] = 1;
    } else {
      kept.push(~t);
    }
  }
}

}  // namespace

void Solver::asymmetricBranching(Lit l) {
  if (!opt_asym_branch) return;
  propagateToplevel();
  if (!consistent) {
    if (verbosity > 0) reportf("(contradiction during asymmetric branching)\n");
    return;
  }
  vec<Clause> local;
  occurs(l).copyTo(local);
  registerIteration(local);
  for (int i = 0; i < local.size(); i++) {
    Clause c = local[i];
    if (c == Clause_NULL) continue;
    vec<Lit> kept;
    bool analysed = false;
    for (int k = 0; k < c->size() && !analysed; k++) {
      Lit b = (*c)[k];
      if (b == l) continue;
      bool true_already = value(b) == l_True;
      assume(~b);
      if (true_already) {
        if (level[var(b)] > 0) kept.push(b);
        analyzeTrial(*this, Clause_NULL, b, kept);
        analysed = true;
      } else {
        Clause confl = propagate();
        if (confl != Clause_NULL) {
          analyzeTrial(*this, confl, lit_Undef, kept);
          analysed = true;
        }
      }
    }
    propagation_queue.clear();
    cancelUntil(0);
    if (!analysed) continue;
    unlinkForRewrite(c);
    addClause(kept, false, c);
    propagateToplevel();
    if (!consistent) {
      if (verbosity > 0) reportf("(contradiction during asymmetric branching after learning unit fact)\n");
      break;
    }
  }
  unregisterIteration(local);
}

void Solver::clauseReduction() {
  reportf("clauseReduction() -- BEGIN\n");
  propagateToplevel();
  if (!consistent) {
    if (verbosity > 0) reportf("(contradiction during clause reduction)\n");
    return;
  }
  for (int i = 0; i < problem_clauses.size(); i++) {
    Clause c = problem_clauses[i];
    if (c == Clause_NULL) continue;
    // Out of its own watch lists, so it cannot take part in refuting its own literals.
    vec<Clause>& w0 = watch_lists[toInt(~(*c)[0])];
    vec<Clause>& w1 = watch_lists[toInt(~(*c)[1])];
    for (int k = 0; k < w0.size(); k++)
      if (w0[k] == c) {
        for (int m = k; m < w0.size() - 1; m++) w0[m] = w0[m + 1];
        w0.pop();
        break;
      }
    for (int k = 0; k < w1.size(); k++)
      if (w1[k] == c) {
        for (int m = k; m < w1.size() - 1; m++) w1[m] = w1[m + 1];
        w1.pop();
        break;
      }
    vec<Lit> kept;
    bool analysed = false;
    for (int k = 0; k < c->size() && !analysed; k++) {
      Lit l = (*c)[k];
      bool true_already = value(l) == l_True;
      assume(~l);
      if (true_already) {
        if (level[var(l)] > 0) kept.push(l);
        analyzeTrial(*this, Clause_NULL, l, kept);
        analysed = true;
      } else {
        Clause confl = propagate();
        if (confl != Clause_NULL) {
          analyzeTrial(*this, confl, lit_Undef, kept);
          analysed = true;
        }
      }
      if (analysed && kept.size() < c->size()) {
        fputs("*", stdout);
        fflush(stdout);
      }
    }
    propagation_queue.clear();
    cancelUntil(0);
    watch(c, ~(*c)[0]);
    watch(c, ~(*c)[1]);
    if (analysed && kept.size() < c->size()) {
      unlinkForRewrite(c);
      addClause(kept, false, c);
      propagateToplevel();
      if (!consistent) {
        if (verbosity > 0) reportf("(contradiction during clause reduction after learning unit fact)\n");
        return;
      }
    }
  }
  reportf("clauseReduction() -- END\n");
}

}  // namespace Simp
}  // namespace pbt
