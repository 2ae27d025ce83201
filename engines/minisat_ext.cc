// The oracle's own search step: MiniSat's, except where the assumptions go.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "engines/wms_base.hh"

namespace Minisat {

namespace {

// The restart sequence of MiniSat (Luby's, scaled by y).
double luby(double y, int x) {
  int size = 1, seq = 0;
  while (size < x + 1) {
    seq++;
    size = 2 * size + 1;
  }
  while (size - 1 != x) {
    size = (size - 1) >> 1;
    seq--;
    x = x % size;
  }
  return std::pow(y, seq);
}

}  // namespace

// With one level per assumption, a conflict deep in the search often backjumps into the
// assumptions, and each one above the level it reaches is decided and propagated again;
// with thousands of soft clauses most of a call goes there. On one level, the assumptions
// leave the trail only when the search backjumps to level 0 (a unit learnt, or a restart
// after new units there). They are all put on the trail before they are propagated, so
// propagation spreads from all of them at once and a conflict among them is met near
// them: smaller cores than those of MiniSat's own order, which propagates each before
// it decides the next. A conflict on level 1 involves only assumptions and level-0
// facts: its final conflict is taken from the conflicting clause.
lbool MiniSatExt::search_one_level(int nof_conflicts) {
  assert(ok);
  int backtrack_level;
  int conflictC = 0;
  vec<Lit> learnt_clause;
  starts++;
  for (;;) {
    CRef confl = propagate();
    if (confl != CRef_Undef) {
      conflicts++;
      conflictC++;
      if (decisionLevel() == 0) return l_False;
      if (decisionLevel() == 1) {
        analyze_final_clause(confl);
        return l_False;
      }
      learnt_clause.clear();
      analyze(confl, learnt_clause, backtrack_level);
      cancelUntil(backtrack_level);
      if (learnt_clause.size() == 1) {
        uncheckedEnqueue(learnt_clause[0]);
      } else {
        CRef cr = ca.alloc(learnt_clause, true);
        learnts.push(cr);
        attachClause(cr);
        claBumpActivity(ca[cr]);
        uncheckedEnqueue(learnt_clause[0], cr);
      }
      varDecayActivity();
      claDecayActivity();
      if (--learntsize_adjust_cnt == 0) {
        learntsize_adjust_confl *= learntsize_adjust_inc;
        learntsize_adjust_cnt = static_cast<int>(learntsize_adjust_confl);
        max_learnts *= learntsize_inc;
      }
    } else {
      if ((nof_conflicts >= 0 && conflictC >= nof_conflicts) || !withinBudget()) {
        // A restart keeps the assumptions unless level 0 gained units since the last
        // simplification, which then runs first.
        const int level0 = decisionLevel() == 0 ? trail.size() : trail_lim[0];
        cancelUntil(level0 == simpDB_assigns ? std::min(decisionLevel(), 1) : 0);
        return l_Undef;
      }
      if (decisionLevel() == 0 && !simplify()) return l_False;
      if (learnts.size() - nAssigns() >= max_learnts) reduceDB();
      // Level 1 is the assumptions' level, empty when there are none.
      if (decisionLevel() == 0) {
        newDecisionLevel();
        for (int i = 0; i < assumptions.size(); ++i) {
          const Lit p = assumptions[i];
          if (value(p) == l_True) continue;
          if (value(p) == l_False) {
            analyzeFinal(~p, conflict);
            return l_False;
          }
          uncheckedEnqueue(p);
        }
        continue;
      }
      decisions++;
      const Lit next = pickBranchLit();
      if (next == lit_Undef) return l_True;
      newDecisionLevel();
      uncheckedEnqueue(next);
    }
  }
}

void MiniSatExt::analyze_final_clause(CRef confl) {
  conflict.clear();
  const Clause& c = ca[confl];
  for (int i = 0; i < c.size(); ++i)
    if (level(var(c[i])) > 0) seen[var(c[i])] = 1;
  for (int i = trail.size() - 1; i >= trail_lim[0]; --i) {
    const Var x = var(trail[i]);
    if (!seen[x]) continue;
    if (reason(x) == CRef_Undef) {
      conflict.push(~trail[i]);
    } else {
      const Clause& r = ca[reason(x)];
      for (int j = 1; j < r.size(); ++j)
        if (level(var(r[j])) > 0) seen[var(r[j])] = 1;
    }
    seen[x] = 0;
  }
}

bool MiniSatExt::fails_alone(Lit p) {
  if (!ok || decisionLevel() != 0) return false;
  if (propagate() != CRef_Undef) {
    ok = false;
    return true;
  }
  if (value(p) != l_Undef) return value(p) == l_False;
  newDecisionLevel();
  uncheckedEnqueue(p);
  const bool failed = propagate() != CRef_Undef;
  cancelUntil(0);
  return failed;
}

lbool MiniSatExt::solve_one_level() {
  model.clear();
  conflict.clear();
  if (!ok) return l_False;
  solves++;
  max_learnts = nClauses() * learntsize_factor;
  learntsize_adjust_confl = learntsize_adjust_start_confl;
  learntsize_adjust_cnt = static_cast<int>(learntsize_adjust_confl);
  lbool status = l_Undef;
  int curr_restarts = 0;
  while (status == l_Undef) {
    const double rest_base =
        luby_restart ? luby(restart_inc, curr_restarts) : std::pow(restart_inc, curr_restarts);
    status = search_one_level(static_cast<int>(rest_base * restart_first));
    if (!withinBudget()) break;
    curr_restarts++;
  }
  if (status == l_True) {
    model.growTo(nVars());
    for (int i = 0; i < nVars(); i++) model[i] = value(i);
  } else if (status == l_False && conflict.size() == 0) {
    ok = false;
  }
  cancelUntil(0);
  return status;
}

}  // namespace Minisat
