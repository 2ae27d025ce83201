// The CDCL search: assignment and backtracking, watched-literal propagation (handing over to
// top-level propagation through the occurrence lists at decision level 0), first-UIP
// analysis with minimisation, activities, learnt-clause deletion and restarts.
#include <cmath>

#include "pbtrans/simp/simp_solver.hh"
#include "util/run_control.hh"

namespace pbt {
namespace Simp {

namespace {

// The level is padded to 3 * level + 3 columns, which indents the trace by depth: level 2 takes 9
// columns.
void traceLit(const Solver& s, const char* what, Lit p) {
  reportf("%-*d%s(%sx%d)\n", 3 * s.decisionLevel() + 3, s.decisionLevel(), what, sign(p) ? "~" : "", var(p));
}

// Ascending order, so reduceDB finds the least active clauses at the front.
struct reduceDB_lt {
  bool operator()(Clause a, Clause b) const { return a->activity() < b->activity(); }
};

}  // namespace

// Returns false only if p is already false. A literal that is already true is accepted without a
// new trail entry, and keeps its first reason and level.
bool Solver::enqueue(Lit p, Clause from) {
  lbool v = value(p);
  if (v != l_Undef) return v == l_True;
  if (verbosity > 1) traceLit(*this, "bind", p);
  Var x = var(p);
  assignment[x] = sign(p) ? l_False : l_True;
  level[x] = decisionLevel();
  reason[x] = from;
  trail.push(p);
  propagation_queue.push(p);
  return true;
}

// The level is opened before p is bound, so cancel will undo p with it. It is opened even if p
// already has a value; after a false return the caller still has to cancel it.
bool Solver::assume(Lit p) {
  if (verbosity > 1) traceLit(*this, "assume", p);
  decision_starts.push(trail.size());
  return enqueue(p);
}

// Undoes the newest level, so at least one must be open. propagation_queue is not touched: callers
// clear it where it may still hold literals that lose their value here.
void Solver::cancel() {
  int start = decision_starts.last();
  if (trail.size() > start) {
    if (verbosity > 1) traceLit(*this, "cancel", trail[start]);
    for (int i = trail.size() - 1; i >= start; i--) {
      Lit p = trail[i];
      if (verbosity > 1) traceLit(*this, "unbind", p);
      Var x = var(p);
      assignment[x] = l_Undef;
      reason[x] = Clause_NULL;
      level[x] = -1;
      var_order.undo(x);
    }
    trail.shrink(trail.size() - start);
  }
  decision_starts.pop();
}

void Solver::cancelUntil(int lvl) {
  while (decisionLevel() > lvl) cancel();
}

Clause Solver::propagate() {
  // A contradiction found on this path does not show in the return value, so callers at level 0
  // also have to test consistent.
  if (decisionLevel() == 0 && occurrence_mode != occ_Disabled) {
    propagateToplevel();
    return Clause_NULL;
  }
  while (!propagation_queue.empty()) {
    Lit p = propagation_queue.pop();
    stats.propagation_count++;
    // The lists are indexed by the literal that became true: a clause filed under p watches ~p,
    // which is now false. The two watched literals sit at positions 0 and 1.
    vec<Clause>& ws = watch_lists[toInt(p)];
    Lit false_lit = ~p;
    // The list is compacted in place: i reads, j writes the entries that stay, and shrink cuts off
    // the rest.
    int i = 0, j = 0, n = ws.size();
    for (; i < n; i++) {
      Clause c = ws[i];
      if (c->dead()) continue;  // removed: the entry goes
      stats.inspection_count++;
      Lit* lits = c->lits();
      // Moves the false watch to position 1. If the clause turns out to be a reason, the implied
      // literal is then at position 0, where analyze and calcReason expect it.
      if (lits[0] == false_lit) {
        lits[0] = lits[1];
        lits[1] = false_lit;
      }
      if (value(lits[0]) == l_True) {
        ws[j++] = c;
        continue;
      }
      int size = c->size();
      bool moved = false;
      // Looks for a new watch that is not false. With a just made true and b and c unassigned, (~a
      // b c) becomes (b c ~a) and is filed under ~c. The new list is never ws itself, since the
      // new watch is not false and false_lit is, so the push cannot disturb this walk.
      for (int k = 2; k < size; k++)
        if (value(lits[k]) != l_False) {
          lits[1] = lits[k];
          lits[k] = false_lit;
          pushGrowing(watch_lists[toInt(~lits[1])], c);
          moved = true;
          break;
        }
      if (moved) continue;
      ws[j++] = c;
      // No other watch was found, so lits[0] is implied or the clause is false. On a conflict the
      // unread entries are kept before leaving, and the queue is dropped because backtracking will
      // unbind its literals.
      if (!enqueue(lits[0], c)) {
        for (i++; i < n; i++) ws[j++] = ws[i];
        ws.shrink(ws.size() - j);
        propagation_queue.clear();
        return c;
      }
    }
    ws.shrink(ws.size() - j);
  }
  return Clause_NULL;
}

// The same step as in propagate for a single clause, with the caller in charge of the list:
// keep_watch tells it whether the entry for p stays. False means that the clause is falsified; the
// queue is then left as it is.
bool Solver::propagateClause(Clause c, Lit p, bool& keep_watch) {
  Lit false_lit = ~p;
  Lit* lits = c->lits();
  if (lits[0] == false_lit) {
    lits[0] = lits[1];
    lits[1] = false_lit;
  }
  if (value(lits[0]) == l_True) {
    keep_watch = true;
    return true;
  }
  for (int k = 2; k < c->size(); k++)
    if (value(lits[k]) != l_False) {
      lits[1] = lits[k];
      lits[k] = false_lit;
      watch_lists[toInt(~lits[1])].push(c);
      keep_watch = false;
      return true;
    }
  keep_watch = true;
  return enqueue(lits[0], c);
}

void Solver::calcReason(Clause c, Lit p, vec<Lit>& out) {
  // For a conflict p is lit_Undef and each literal counts. For a reason, position 0 holds the
  // implied literal and is skipped. The others are false, so their negations are the assignments
  // to blame.
  for (int i = p == lit_Undef ? 0 : 1; i < c->size(); i++) out.push(~(*c)[i]);
  if (c->learnt()) claBumpActivity(c);
}

void Solver::claBumpActivity(Clause c) {
  if ((c->activity() += (float)clause_bump) > 1e20) claRescaleActivity();
}

// Activities and the bump shrink by the same factor, so the order of the clauses and the weight of
// later bumps against them are kept, while the floats stay far from overflow.
void Solver::claRescaleActivity() {
  for (int i = 0; i < learnt_clauses.size(); i++)
    if (learnt_clauses[i] != Clause_NULL) learnt_clauses[i]->activity() *= 1e-20f;
  clause_bump *= 1e-20;
}

// Walks the trail backwards from the conflict and replaces current-level variables by their
// reasons until one is left; count holds the marked ones still open. Its negation goes into slot
// 0, reserved by the empty push, and literals of lower levels follow. The marks have to be zero on
// entry, and are zero again on return.
void Solver::analyze(Clause confl, vec<Lit>& out_learnt, int& out_btlevel) {
  vec<char>& seen = lit_marks;  // indexed by variable here
  int count = 0;
  Lit p = lit_Undef;
  int index = trail.size() - 1;
  out_learnt.clear();
  out_learnt.push();
  out_btlevel = 0;
  do {
    assert(confl != Clause_NULL);
    if (confl->learnt()) claBumpActivity(confl);
    for (int j = p == lit_Undef ? 0 : 1; j < confl->size(); j++) {
      Lit q = (*confl)[j];
      Var v = var(q);
      // Literals false at level 0 can never become true again, so the learnt clause does without
      // them.
      if (seen[v] || level[v] <= 0) continue;
      seen[v] = 1;
      varBumpActivity(v);
      if (level[v] == decisionLevel()) {
        count++;
      } else {
        out_learnt.push(q);
        if (level[v] > out_btlevel) out_btlevel = level[v];
      }
    }
    // index is also decremented on the match, hence the + 1 when p is read.
    while (!seen[var(trail[index--])]) {
    }
    p = trail[index + 1];
    confl = reason[var(p)];
    seen[var(p)] = 0;
    count--;
  } while (count > 0);
  out_learnt[0] = ~p;

  // Recorded before minimisation, because the marks of dropped literals have to be reset too.
  vec<Var> to_clear;
  for (int i = 1; i < out_learnt.size(); i++) to_clear.push(var(out_learnt[i]));
  // Tells whether the reason of q rests only on covered variables. With needed 1 they must all
  // carry mark 1, that is, come from the learnt clause itself. With 0, any mark or level 0 will
  // do. A decision has no reason and is never redundant.
  auto redundant = [&](Lit q, char needed) {
    Clause r = reason[var(q)];
    if (r == Clause_NULL) return false;
    for (int k = 1; k < r->size(); k++) {
      Var w = var((*r)[k]);
      if (needed == 1 ? seen[w] != 1 : (level[w] != 0 && seen[w] == 0)) return false;
    }
    return true;
  };
  if (opt_confl_ksub) {
    vec<int> levels;
    for (int i = 1; i < out_learnt.size(); i++) levels.push(level[var(out_learnt[i])]);
    sortUnique(levels);
    for (int li = 0; li < levels.size(); li++) {
      int l = levels[li];
      int from = decision_starts[l - 1];
      int to = l < decisionLevel() ? decision_starts[l] : trail.size();
      // In trail order the variables of a reason come before the one they imply, so a single pass
      // is enough. Mark 2 means implied by marked variables. If a implies x and x implies b, with
      // a and b in the clause, x goes from 0 to 2, b from 1 to 2, and b is dropped. The one-step
      // test below would keep b, as x is not in the clause.
      for (int t = from; t < to; t++) {
        Lit q = trail[t];
        if (seen[var(q)] == 0 && redundant(q, 0)) {
          seen[var(q)] = 2;
          to_clear.push(var(q));
        } else if (seen[var(q)] == 1 && redundant(q, 0)) {
          seen[var(q)] = 2;
        }
      }
    }
    int j = 1;
    for (int i = 1; i < out_learnt.size(); i++)
      if (seen[var(out_learnt[i])] != 2) out_learnt[j++] = out_learnt[i];
    out_learnt.shrink(out_learnt.size() - j);
  } else if (opt_confl_1sub) {
    int j = 1;
    // A dropped literal keeps its mark and may justify dropping another. Reasons only point back
    // along the trail, so two literals cannot justify each other.
    for (int i = 1; i < out_learnt.size(); i++)
      if (!redundant(out_learnt[i], 1)) out_learnt[j++] = out_learnt[i];
    out_learnt.shrink(out_learnt.size() - j);
  }
  for (int i = 0; i < to_clear.size(); i++) seen[to_clear[i]] = 0;

  if (verbosity > 1) {
    reportf("%-*dLearnt {", 3 * decisionLevel() + 3, decisionLevel());
    for (int i = 0; i < out_learnt.size(); i++)
      reportf(" %sx%d", sign(out_learnt[i]) ? "~" : "", var(out_learnt[i]));
    reportf(" } at level %d\n", out_btlevel);
  }
}

double Solver::progressEstimate() const {
  int n = 0;
  for (int v = 0; v < nVars(); v++) n += !eliminated_vars[v];
  if (n == 0) return 0;
  // Level 0 counts fully and each deeper level 1/n as much as the one above. With 10 live
  // variables, 5 set at level 0 and 2 at level 1, the result is (5 + 2 * 0.1) / 10 = 0.52.
  double f = 1.0 / n, progress = 0;
  for (int v = 0; v < nVars(); v++)
    if (!eliminated_vars[v] && assignment[v] != l_Undef) progress += pow(f, level[v]);
  return progress / n;
}

void Solver::reduceDB() {
  if (occurrence_mode == occ_AllClauses) return;
  stats.reduce_count++;
  double limit = clause_bump / learnt_clauses.size();
  // Works on a copy, so sorting does not move the slots of learnt_clauses and removing clauses
  // does not disturb the loops.
  vec<Clause> live;
  for (int i = 0; i < learnt_clauses.size(); i++)
    if (learnt_clauses[i] != Clause_NULL) live.push(learnt_clauses[i]);
  sort(live, reduceDB_lt());
  int third = live.size() / 3;
  // Of 900 live clauses the 300 least active go unless locked. The other 600 go only if they are
  // below the limit or satisfied, and not locked.
  for (int i = 0; i < third; i++)
    if (!locked(live[i])) removeClause(live[i]);
  for (int i = third; i < live.size(); i++) {
    Clause c = live[i];
    if (!locked(c) && (c->activity() < limit || satisfied(*this, c))) removeClause(c);
  }
}

void Solver::removeSatisfiedLearnts() {
  // Spreads the cost of the scan over propagation: with 1000 learnt clauses, more than 32000
  // inspections must have passed since the last one.
  if (stats.inspection_count - last_cleanup_inspects <= 32 * (int64_t)nLearntClauses()) return;
  last_cleanup_inspects = stats.inspection_count;
  for (int i = 0; i < learnt_clauses.size(); i++) {
    Clause c = learnt_clauses[i];
    if (c != Clause_NULL && satisfied(*this, c)) removeClause(c);
  }
  collectGarbageIfLarge();
}

void Solver::simplifyDB(bool subsume) {
  if (!consistent || propagate() != Clause_NULL) return;
  // An unchanged trail length means no new top-level assignment since the last pass, and so
  // nothing new to simplify with.
  if (trail.size() == last_simplify_trail) return;
  last_simplify_trail = trail.size();
  if (occurrence_mode != occ_Disabled && (opt_repeated_sub || subsume)) simplifyBySubsumption(true);
  removeSatisfiedLearnts();
}

lbool Solver::search(int nof_conflicts, int nof_learnts, const SearchParams& params) {
  if (!consistent) return l_False;
  stats.search_count++;
  setDecays(params);
  model.clear();
  int conflicts = 0;
  vec<Lit> learnt;
  for (;;) {
    Clause confl = propagate();
    if (confl != Clause_NULL) {
      if (verbosity > 1) reportf("%-*d**CONFLICT**\n", 3 * decisionLevel() + 3, decisionLevel());
      stats.conflict_count++;
      conflicts++;
      if (decisionLevel() == root_level) return l_False;
      int backtrack_level;
      analyze(confl, learnt, backtrack_level);
      // Never goes below root_level, since that would undo the assumptions.
      cancelUntil(backtrack_level > root_level ? backtrack_level : root_level);
      Clause c = addClause(learnt, true);
      if (!consistent) return l_False;
      // After backtracking the other literals of the learnt clause are still false, so the clause
      // forces learnt[0] at once.
      enqueue(learnt[0], c);
      decayActivities();
      continue;
    }
    // The conflict budget is used up: l_Undef asks solve for another round. A negative budget
    // means no limit.
    if (nof_conflicts >= 0 && conflicts >= nof_conflicts) {
      stats.progress_estimate = progressEstimate();
      propagation_queue.clear();
      cancelUntil(root_level);
      return l_Undef;
    }
    if (decisionLevel() == 0 && params.simplify) {
      if (!consistent) return l_False;
      if (propagate() == Clause_NULL && trail.size() != last_simplify_trail) {
        last_simplify_trail = trail.size();
        if (occurrence_mode != occ_Disabled && opt_repeated_sub) simplifyBySubsumption(true);
        removeSatisfiedLearnts();
      }
      if (!consistent) return l_False;
    }
    // Assigned variables raise the bar: with a limit of 400 and 100 literals on the trail,
    // reduction starts at 500 learnt clauses.
    if (nof_learnts >= 0 && nLearntClauses() - trail.size() >= nof_learnts) {
      reduceDB();
      collectGarbageIfLarge();
    }

    stats.decision_count++;
    Lit next = chooseDecision(params.random_var_freq);
    // Every candidate has a value, so this is a model. It must be taken before cancelUntil unbinds
    // it: extendModel also reads the assignment.
    if (next == lit_Undef) {
      if (occurrence_mode != occ_Disabled) {
        extendModel();
      } else {
        model.clear();
        for (int v = 0; v < nVars(); v++) model.push(assignment[v]);
      }
      cancelUntil(root_level);
      return l_True;
    }
    assume(next);
  }
}

void Solver::compressDB() {
  vec<Pair<int, int>> counts;
  // Counts run downwards from zero so that an ascending sort puts the most frequent literal first:
  // one found in 3 clauses shows as -3. Learnt clauses with an eliminated variable are left out.
  // The process ends after the printout.
  for (int i = 0; i < 2 * nVars(); i++) counts.push(Pair<int, int>(0, i));
  for (int i = 0; i < learnt_clauses.size(); i++) {
    Clause c = learnt_clauses[i];
    if (c == Clause_NULL) continue;
    bool mentions_eliminated = false;
    for (int k = 0; k < c->size(); k++) mentions_eliminated = mentions_eliminated || eliminated_vars[var((*c)[k])];
    if (mentions_eliminated) continue;
    for (int k = 0; k < c->size(); k++) counts[toInt((*c)[k])].first--;
  }
  sort(counts);
  for (int i = 0; i < counts.size(); i++)
    if (counts[i].first != 0) reportf("%d ", counts[i].first);
  reportf("\n");
  end_run(0);
}

void Solver::tableRow(double learnt_factor) {
  int64_t learnt_literals = 0;
  for (int i = 0; i < learnt_clauses.size(); i++)
    if (learnt_clauses[i] != Clause_NULL) learnt_literals += learnt_clauses[i]->size();
  reportSearchRow(stats.conflict_count, nProblemClauses(), problem_literal_count,
                  (int)(nProblemClauses() * learnt_factor), nLearntClauses(), learnt_literals,
                  stats.progress_estimate);
}

bool Solver::solve(const vec<Lit>& assumptions) {
  if (verbosity > 0) {
    reportf("=================================[SIMPLIFY+]==================================\n");
    reportf("|           |     ORIGINAL     |              LEARNT              |          |\n");
    reportf("| Conflicts | Clauses Literals |   Limit Clauses Literals  Lit/Cl | Progress |\n");
    reportSearchRule();
    tableRow(0.3);
  }
  if (!consistent) return false;
  // Marked before the simplification below, because an assumption on an eliminated variable is
  // fatal further down. The marks stay set after solve returns.
  for (int i = 0; i < assumptions.size(); i++) frozen[var(assumptions[i])] = 1;
  if (propagate() == Clause_NULL && trail.size() != last_simplify_trail) {
    last_simplify_trail = trail.size();
    if (occurrence_mode != occ_Disabled) simplifyBySubsumption(true);
    removeSatisfiedLearnts();
  }
  if (!consistent) return false;

  SearchParams params;
  if (opt_no_random) params.random_var_freq = 0;
  for (int i = 0; i < assumptions.size(); i++) {
    Lit p = assumptions[i];
    // An eliminated variable has no value of its own until the model is extended: an
    // assumption on it would be refuted without reason.
    if (eliminated_vars[var(p)]) internal_error("assumption on an eliminated variable");
    // Each assumption gets a level of its own, even if it already holds, so root_level becomes
    // their number. A failure here refutes the formula only together with the assumptions, and
    // everything is unbound before returning.
    if (propagate() != Clause_NULL || !assume(p) || propagate() != Clause_NULL || !consistent) {
      propagation_queue.clear();
      cancelUntil(0);
      return false;
    }
  }
  root_level = decisionLevel();

  double nof_conflicts = 100, learnt_factor = 0.4;
  lbool status = l_Undef;
  // Restarts with growing limits: 100, 150, then 225 conflicts. For 1000 problem clauses the
  // learnt limit goes from 400 to 440 in the second round.
  while (status == l_Undef) {
    if (verbosity > 0) tableRow(learnt_factor);
    status = search((int)nof_conflicts, (int)(nProblemClauses() * learnt_factor), params);
    nof_conflicts *= 1.5;
    learnt_factor *= 1.1;
  }
  if (verbosity > 0) reportSearchRule();
  cancelUntil(0);
  return status == l_True;
}

}  // namespace Simp
}  // namespace pbt
