/*
 * Stores clauses at decision level 0 and finds their consequences by unit propagation over two
 * watched literals. A clause handed to the front is simplified against the current assignment,
 * then becomes a unit on the trail or a heap block that is hooked into two watch lists.
 * Propagation reads the trail, uses the lists to find clauses with a newly false watch, and puts
 * implied literals back on the trail until nothing is left or a clause fails. Watched literals
 * stay in the first two positions of a block, which attaching, propagating and removing all rely
 * on. A contradiction is kept in the `consistent` flag, after which the CDCL back end ignores
 * further clauses and units.
 */
#include "pbtrans/pb_sat.hh"

#include "pbtrans/simp/simp_solver.hh"

namespace pbt {

// Writes past data[1] on purpose: the literals, and the activity of a learnt clause, fill the tail
// that create() allocated.
Clause::Clause(const vec<Lit>& ps, bool learnt) {
  header = ((uint32_t)ps.size() << 1) | (uint32_t)learnt;
  for (int i = 0; i < ps.size(); i++) data[i] = ps[i];
  if (learnt) setActivity(0);
}

Clause* Clause::create(const vec<Lit>& ps, bool learnt) {
  size_t bytes = sizeof(uint32_t) + sizeof(Lit) * (size_t)(ps.size() + (int)learnt);
  // Very short clauses still get room for a whole Clause object, which the placement new below
  // needs.
  if (bytes < sizeof(Clause)) bytes = sizeof(Clause);
  void* mem = xmalloc(bytes);
  return new (mem) Clause(ps, learnt);
}

namespace Cdcl {

// Binary clauses are watched by their other literal alone, so propagate() has no block to return
// when one fails. It fills in this scratch clause instead, which is in no clause list and is
// released separately.
Solver::Solver() {
  vec<Lit> two;
  two.push(lit_Undef);
  two.push(lit_Undef);
  binary_conflict = Clause::create(two, false);
}

Solver::~Solver() {
  // The watch lists die with the solver, so unhooking each clause from them would be wasted work.
  for (int i = 0; i < learnt_clauses.size(); i++) remove(learnt_clauses[i], true);
  for (int i = 0; i < problem_clauses.size(); i++) remove(problem_clauses[i], true);
  Clause::release(binary_conflict);
}

// Adds two watch lists, one per literal, and keeps the arrays indexed by variable in step. Level
// -1 marks a variable not yet assigned.
Var Solver::newVar(bool decision_var) {
  Var v = SearchCore::newVar(decision_var);
  watch_lists.push();
  watch_lists.push();
  reason.push(LitClauseUnion());
  level.push(-1);
  var_marks.push(0);
  trail.grow(nVars());
  return v;
}

// The caller must put `out` into a clause list, as this only creates and watches the block.
// Problem clauses have to come in at decision level 0, because literals are dropped for good on
// the strength of current values.
bool Solver::newClause(const vec<Lit>& ps_, bool learnt, Clause*& out) {
  out = nullptr;
  vec<Lit> ps;
  ps_.copyTo(ps);
  if (!learnt) {
    // The last literal takes the place of a false one, so i stays put to test it too.
    for (int i = 0; i < ps.size();) {
      lbool v = value(ps[i]);
      if (v == l_True) return true;
      if (v == l_False) {
        ps[i] = ps.last();
        ps.pop();
      } else {
        i++;
      }
    }
    sortUnique(ps);
    if (tautology(ps)) return true;
  }
  if (ps.size() == 0) return false;
  // The unit is only queued on the trail; its consequences wait for propagate(). False means that
  // the opposite value is already set.
  if (ps.size() == 1) return enqueue(ps[0]);
  if (learnt) {
    // The second watch goes to the literal that becomes unassigned last on backtracking,
    // so the clause watches correctly at the level the search jumps back to.
    int best = 1;
    for (int i = 2; i < ps.size(); i++)
      if (level[var(ps[i])] > level[var(ps[best])]) best = i;
    Lit tmp = ps[1];
    ps[1] = ps[best];
    ps[best] = tmp;
  }
  Clause* c = Clause::create(ps, learnt);
  if (learnt) {
    claBump(c);
    for (int i = 0; i < ps.size(); i++) varBumpActivity(var(ps[i]));
    stats.learnt_clause_count++;
    stats.learnt_literal_count += c->size();
  } else {
    stats.problem_clause_count++;
    stats.problem_literal_count += c->size();
  }
  attach(c);
  out = c;
  return true;
}

// Lists are indexed by the negated watch, so the list of p is exactly what has to be looked at
// when p becomes true.
void Solver::attach(Clause* c) {
  Clause& cl = *c;
  if (cl.size() == 2) {
    watch_lists[toInt(~cl[0])].push(LitClauseUnion::ofLit(cl[1]));
    watch_lists[toInt(~cl[1])].push(LitClauseUnion::ofLit(cl[0]));
  } else {
    watch_lists[toInt(~cl[0])].push(LitClauseUnion::ofClause(c));
    watch_lists[toInt(~cl[1])].push(LitClauseUnion::ofClause(c));
  }
}

// Asking again for a value already held succeeds and leaves the old level and reason alone; the
// opposite value gives false.
bool Solver::enqueue(Lit p, LitClauseUnion from) {
  lbool v = value(p);
  if (v != l_Undef) return v == l_True;
  Var x = var(p);
  assignment[x] = sign(p) ? l_False : l_True;
  level[x] = decisionLevel();
  reason[x] = from;
  trail.push(p);
  return true;
}

// Returns the failed clause, or null once the trail is used up. Each list is compacted in place, i
// reading and j writing, since entries that find a new watch leave it.
Clause* Solver::propagate() {
  while (propagation_head < trail.size()) {
    Lit p = trail[propagation_head++];
    vec<LitClauseUnion>& ws = watch_lists[toInt(p)];
    int i = 0, j = 0, n = ws.size();
    Lit false_lit = ~p;
    Clause* conflict = nullptr;
    for (; i < n; i++) {
      LitClauseUnion w = ws[i];
      if (w.isLit()) {
        if (!enqueue(w.lit(), LitClauseUnion::ofLit(p))) {
          (*binary_conflict)[0] = w.lit();
          (*binary_conflict)[1] = false_lit;
          conflict = binary_conflict;
          break;
        }
        ws[j++] = w;
        continue;
      }
      Clause& c = *w.clause();
      // Puts the false watch second, so that c[0] is the literal the clause may imply; locked()
      // looks for it there.
      if (c[0] == false_lit) {
        c[0] = c[1];
        c[1] = false_lit;
      }
      if (value(c[0]) == l_True) {
        ws[j++] = w;
        continue;
      }
      bool moved = false;
      for (int k = 2; k < c.size(); k++) {
        if (value(c[k]) != l_False) {
          c[1] = c[k];
          c[k] = false_lit;
          // The new watch is not false while ~p is, so this push goes to a different list and `ws`
          // stays valid.
          watch_lists[toInt(~c[1])].push(w);
          moved = true;
          break;
        }
      }
      if (moved) continue;
      ws[j++] = w;
      if (!enqueue(c[0], w)) {
        conflict = w.clause();
        i++;
        break;
      }
    }
    if (conflict != nullptr) {
      // The entry that failed stays (binary: it was not yet copied).
      if (conflict == binary_conflict) ws[j++] = ws[i++];
      // Entries not yet examined must be kept, or their clauses would lose a watch.
      for (; i < n; i++) ws[j++] = ws[i];
      ws.shrink(ws.size() - j);
      propagation_head = trail.size();
      return conflict;
    }
    ws.shrink(ws.size() - j);
  }
  return nullptr;
}

bool Solver::simplify(Clause* c) const {
  for (int i = 0; i < c->size(); i++)
    if (value((*c)[i]) == l_True) return true;
  return false;
}

// Call at decision level 0: clauses true under the current assignment are deleted permanently. If
// the trail has not grown since the last run, no further clause can have become true and the scan
// is skipped.
void Solver::simplifyDB() {
  if (!consistent) return;
  if (propagate() != nullptr) {
    consistent = false;
    return;
  }
  if (trail.size() == last_simplify_trail) return;
  last_simplify_trail = trail.size();
  for (int kind = 0; kind < 2; kind++) {
    vec<Clause*>& cs = kind == 0 ? problem_clauses : learnt_clauses;
    int j = 0;
    for (int i = 0; i < cs.size(); i++) {
      if (cs[i]->size() >= 1 && simplify(cs[i]))
        remove(cs[i]);
      else
        cs[j++] = cs[i];
    }
    cs.shrink(cs.size() - j);
  }
}

// Takes out one matching entry and keeps the order of the rest; two identical binary clauses have
// equal entries, and the other one stays.
void removeWatch(vec<LitClauseUnion>& ws, LitClauseUnion elem) {
  int j = 0;
  for (; j < ws.size() && !(ws[j] == elem); j++) {
  }
  if (j == ws.size()) return;
  for (; j < ws.size() - 1; j++) ws[j] = ws[j + 1];
  ws.pop();
}

// Undoes attach() through the same two positions, then frees the block. The caller has to drop its
// own pointer from the clause list.
void Solver::remove(Clause* c, bool just_dealloc) {
  Clause& cl = *c;
  if (!just_dealloc) {
    if (cl.size() == 2) {
      removeWatch(watch_lists[toInt(~cl[0])], LitClauseUnion::ofLit(cl[1]));
      removeWatch(watch_lists[toInt(~cl[1])], LitClauseUnion::ofLit(cl[0]));
    } else {
      removeWatch(watch_lists[toInt(~cl[0])], LitClauseUnion::ofClause(c));
      removeWatch(watch_lists[toInt(~cl[1])], LitClauseUnion::ofClause(c));
    }
  }
  if (cl.learnt()) {
    stats.learnt_clause_count--;
    stats.learnt_literal_count -= cl.size();
  } else {
    stats.problem_clause_count--;
    stats.problem_literal_count -= cl.size();
  }
  Clause::release(c);
}

// The clauses are handed out as pointers and still belong to the solver. They may contain literals
// that became false after they were added.
void Solver::exportClauses(vec<Clause*>& clauses, vec<Lit>& units) const {
  for (Var v = 0; v < nVars(); v++)
    if (assignment[v] != l_Undef && level[v] == 0) units.push(Lit(v, assignment[v] == l_False));
  for (int i = 0; i < problem_clauses.size(); i++) clauses.push(problem_clauses[i]);
}

}  // namespace Cdcl

// The unused pointer stays null, which is how the other methods choose a back end.
Solver::Solver(bool use_cdcl)
    : cdcl_backend(use_cdcl ? new Cdcl::Solver() : nullptr),
      simp_backend(use_cdcl ? nullptr : new Simp::Solver(Simp::occ_ProblemOnly, nullptr)) {}

Solver::~Solver() {
  delete cdcl_backend;
  delete simp_backend;
}

Var Solver::newVar() {
  if (cdcl_backend) return cdcl_backend->newVar(true);
  return simp_backend->newVar(true);
}

int Solver::nVars() const { return cdcl_backend ? cdcl_backend->nVars() : simp_backend->nVars(); }

bool& Solver::consistent() { return cdcl_backend ? cdcl_backend->consistent : simp_backend->consistent; }

void Solver::addClause(const vec<Lit>& ps) {
  if (cdcl_backend == nullptr) {
    simp_backend->addClause(ps);
    return;
  }
  Cdcl::Solver& s = *cdcl_backend;
  if (!s.consistent) return;
  Clause* c;
  // c is null when the clause was satisfied, a tautology, a unit or a contradiction, so only
  // stored blocks enter the list.
  s.consistent = s.newClause(ps, false, c);
  if (c != nullptr) s.problem_clauses.push(c);
}

void Solver::addUnit(Lit p) {
  if (cdcl_backend == nullptr) {
    simp_backend->addUnit(p);
    return;
  }
  Cdcl::Solver& s = *cdcl_backend;
  if (s.consistent) s.consistent = s.enqueue(p);
}

SearchCore& Solver::searchCore() const {
  if (cdcl_backend) return *cdcl_backend;
  return *simp_backend;
}

void Solver::setPolarity(Var v, lbool b) { searchCore().preferred_polarity[v] = (char)b.toInt(); }

lbool Solver::polarity(Var v) const { return lbool((int)searchCore().preferred_polarity[v]); }

bool Solver::solve(const vec<Lit>& assumptions) {
  if (cdcl_backend) return cdcl_backend->solve(assumptions);
  return simp_backend->solve(assumptions);
}

}  // namespace pbt
