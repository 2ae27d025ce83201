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
//
// The same holds further up: on hard package formulas a conflict often backjumps over
// hundreds of levels, and with saved phases the search then decides most of them again
// as they were. A backjump over more than chrono_levels levels goes back one level from
// the conflict's instead, and the learnt clause asserts its literal on the level it
// would have jumped to.
lbool MiniSatExt::search_one_level(int nof_conflicts) {
  assert(ok);
  int backtrack_level;
  int conflictC = 0;
  vec<Lit> learnt_clause;
  starts++;
  for (;;) {
    CRef confl = propagate_any_order();
    if (confl != CRef_Undef) {
      conflicts++;
      conflictC++;
      streak_start = decisions;
      bool single = false;
      const int clevel = conflict_level(confl, single);
      if (clevel == 0) return l_False;
      if (clevel == 1) {
        analyze_final_clause(confl);
        return l_False;
      }
      if (single) {
        // The clause was unit one level below: propagation there finds it again.
        cancel_keeping(clevel - 1);
        continue;
      }
      learnt_clause.clear();
      analyze_at(confl, clevel, learnt_clause, backtrack_level);
      const bool chrono = chrono_levels >= 0 && clevel - backtrack_level > chrono_levels;
      if (chrono) chrono_backtracks++;
      cancel_keeping(chrono ? clevel - 1 : backtrack_level);
      if (learnt_clause.size() == 1) {
        if (decisionLevel() > 0) late_units = true;
        enqueue_at(learnt_clause[0], 0, CRef_Undef);
      } else {
        CRef cr = ca.alloc(learnt_clause, true);
        learnts.push(cr);
        attachClause(cr);
        claBumpActivity(ca[cr]);
        enqueue_at(learnt_clause[0], backtrack_level, cr);
      }
      varDecayActivity();
      claDecayActivity();
      if (--learntsize_adjust_cnt == 0) {
        learntsize_adjust_confl *= learntsize_adjust_inc;
        learntsize_adjust_cnt = static_cast<int>(learntsize_adjust_confl);
        max_learnts *= learntsize_inc;
      }
    } else {
      if ((nof_conflicts >= 0 && conflictC >= nof_conflicts) || !withinBudget() || !within_streak()) {
        // A restart keeps the assumptions unless level 0 gained units since the last
        // simplification, which then runs first.
        const int level0 = decisionLevel() == 0 ? trail.size() : trail_lim[0];
        cancel_keeping(level0 == simpDB_assigns && !late_units ? std::min(decisionLevel(), 1) : 0);
        return l_Undef;
      }
      if (decisionLevel() == 0) {
        late_units = false;
        if (!simplify()) return l_False;
      }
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

CRef MiniSatExt::propagate_any_order() {
  CRef confl = CRef_Undef;
  int num_props = 0;
  watches.cleanAll();
  while (qhead < trail.size()) {
    const Lit p = trail[qhead++];
    const int plevel = level(var(p));
    vec<Watcher>& ws = watches[p];
    Watcher *i, *j, *end;
    num_props++;
    for (i = j = static_cast<Watcher*>(ws), end = i + ws.size(); i != end;) {
      const Lit blocker = i->blocker;
      if (value(blocker) == l_True) {
        *j++ = *i++;
        continue;
      }
      const CRef cr = i->cref;
      Clause& c = ca[cr];
      const Lit false_lit = ~p;
      if (c[0] == false_lit) c[0] = c[1], c[1] = false_lit;
      i++;
      const Lit first = c[0];
      const Watcher w = Watcher(cr, first);
      if (first != blocker && value(first) == l_True) {
        *j++ = w;
        continue;
      }
      bool moved = false;
      for (int k = 2; k < c.size() && !moved; k++)
        if (value(c[k]) != l_False) {
          c[1] = c[k];
          c[k] = false_lit;
          watches[~c[1]].push(w);
          moved = true;
        }
      if (moved) continue;
      // Unit or conflicting under the assignment.
      if (value(first) == l_False) {
        *j++ = w;
        confl = cr;
        qhead = trail.size();
        while (i < end) *j++ = *i++;
        break;
      }
      if (plevel == decisionLevel()) {
        *j++ = w;
        enqueue_at(first, plevel, cr);
        continue;
      }
      // p sits below the decision level: the implied literal goes on the highest level
      // of the others, and the literal of that level takes the second watch, so that a
      // backtrack that frees the implied literal frees it too.
      int max_level = plevel, max_at = 1;
      for (int k = 2; k < c.size(); k++)
        if (level(var(c[k])) > max_level) {
          max_level = level(var(c[k]));
          max_at = k;
        }
      if (max_at != 1) {
        std::swap(c[1], c[max_at]);
        watches[~c[1]].push(w);
      } else {
        *j++ = w;
      }
      enqueue_at(first, max_level, cr);
    }
    ws.shrink(static_cast<int>(i - j));
  }
  propagations += num_props;
  simpDB_props -= num_props;
  return confl;
}

void MiniSatExt::cancel_keeping(int target) {
  if (decisionLevel() <= target) return;
  kept.clear();
  for (int c = trail.size() - 1; c >= trail_lim[target]; c--) {
    const Var x = var(trail[c]);
    if (level(x) <= target) {
      kept.push(trail[c]);
      continue;
    }
    assigns[x] = l_Undef;
    if (phase_saving > 1 || (phase_saving == 1 && c > trail_lim.last())) polarity[x] = sign(trail[c]);
    insertVarOrder(x);
  }
  qhead = trail_lim[target];
  trail.shrink(trail.size() - trail_lim[target]);
  trail_lim.shrink(trail_lim.size() - target);
  for (int i = kept.size() - 1; i >= 0; --i) trail.push_(kept[i]);
}

int MiniSatExt::conflict_level(CRef confl, bool& single) {
  Clause& c = ca[confl];
  single = false;
  if (level(var(c[0])) == decisionLevel() && level(var(c[1])) == decisionLevel()) return decisionLevel();
  int highest = level(var(c[0])), at = 0;
  single = true;
  for (int i = 1; i < c.size(); ++i) {
    const int l = level(var(c[i]));
    if (l > highest) {
      highest = l;
      at = i;
      single = true;
    } else if (l == highest) {
      single = false;
    }
  }
  if (at != 0) {
    // The highest literal becomes a watch in place of c[0] (c[1] already is one).
    const Lit old = c[0];
    std::swap(c[0], c[at]);
    if (at > 1) {
      remove(watches[~old], Watcher(confl, c[1]));
      watches[~c[0]].push(Watcher(confl, c[1]));
    }
  }
  return highest;
}

void MiniSatExt::analyze_at(CRef confl, int clevel, vec<Lit>& out_learnt, int& out_btlevel) {
  int pathC = 0;
  Lit p = lit_Undef;
  out_learnt.push();
  int index = trail.size() - 1;
  do {
    assert(confl != CRef_Undef);
    Clause& c = ca[confl];
    if (c.learnt()) claBumpActivity(c);
    for (int j = (p == lit_Undef) ? 0 : 1; j < c.size(); j++) {
      const Lit q = c[j];
      if (!seen[var(q)] && level(var(q)) > 0) {
        varBumpActivity(var(q));
        seen[var(q)] = 1;
        if (level(var(q)) >= clevel)
          pathC++;
        else
          out_learnt.push(q);
      }
    }
    // The latest literal of the conflict's level still to resolve: lower ones that sit
    // above it on the trail are already in the clause.
    do {
      while (!seen[var(trail[index--])]) {
      }
      p = trail[index + 1];
    } while (level(var(p)) < clevel);
    confl = reason(var(p));
    seen[var(p)] = 0;
    pathC--;
  } while (pathC > 0);
  out_learnt[0] = ~p;

  // MiniSat's deep minimisation (its default mode, which nothing here changes).
  out_learnt.copyTo(analyze_toclear);
  uint32_t abstract_level = 0;
  for (int k = 1; k < out_learnt.size(); k++) abstract_level |= abstractLevel(var(out_learnt[k]));
  int i, j;
  for (i = j = 1; i < out_learnt.size(); i++)
    if (reason(var(out_learnt[i])) == CRef_Undef || !litRedundant(out_learnt[i], abstract_level))
      out_learnt[j++] = out_learnt[i];
  max_literals += out_learnt.size();
  out_learnt.shrink(i - j);
  tot_literals += out_learnt.size();

  if (out_learnt.size() == 1) {
    out_btlevel = 0;
  } else {
    int max_i = 1;
    for (int k = 2; k < out_learnt.size(); k++)
      if (level(var(out_learnt[k])) > level(var(out_learnt[max_i]))) max_i = k;
    const Lit q = out_learnt[max_i];
    out_learnt[max_i] = out_learnt[1];
    out_learnt[1] = q;
    out_btlevel = level(var(q));
  }
  for (int k = 0; k < analyze_toclear.size(); k++) seen[var(analyze_toclear[k])] = 0;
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
  streak_start = decisions;
  max_learnts = nClauses() * learntsize_factor;
  learntsize_adjust_confl = learntsize_adjust_start_confl;
  learntsize_adjust_cnt = static_cast<int>(learntsize_adjust_confl);
  lbool status = l_Undef;
  int curr_restarts = 0;
  while (status == l_Undef) {
    const double rest_base =
        luby_restart ? luby(restart_inc, curr_restarts) : std::pow(restart_inc, curr_restarts);
    status = search_one_level(static_cast<int>(rest_base * restart_first));
    if (!withinBudget() || !within_streak()) break;
    curr_restarts++;
  }
  if (status == l_True) {
    model.growTo(nVars());
    for (int i = 0; i < nVars(); i++) model[i] = value(i);
  } else if (status == l_False && conflict.size() == 0) {
    ok = false;
  }
  cancel_keeping(0);
  return status;
}

}  // namespace Minisat
