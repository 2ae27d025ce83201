/*
 * Brings linear constraints over 0/1 variables into one normal form, stores them, and runs their
 * conversion to clauses and the search for a best goal value. addConstr turns each relation into
 * one or two ">=" constraints, which normalizePb reduces and storePb keeps if anything remains.
 * From there transform stops after conversion, while solve goes on to search and, when there is a
 * goal, adds ever tighter bounds on it. The assignment, the trail and the consistency flag are the
 * CDCL back end's own, so units and contradictions found on either side are seen by both.
 */
#include "pbtrans/pb_solver.hh"

#include "pbtrans/debug.hh"

#include <cinttypes>
#include <cstdio>

#include "util/run_control.hh"

namespace pbt {

int opt_verbosity = 1;
int opt_convert = CONVERT_MIXED;
double opt_bdd_thres = 3.0;
double opt_sort_thres = 20.0;
Int opt_goal = Int_MAX;

void too_large_constants() {
  fprintf(stderr, "ERROR! Too large constants encountered in constraint.\n");
  end_run(1);
}

namespace {

// Coefficient arithmetic never wraps: a result outside the 64-bit range ends the run.
Int add(Int a, Int b) {
  Int r;
  // Int_UNDEF is reserved, so a result that happens to equal it is refused as well.
  if (__builtin_add_overflow(a, b, &r) || r == Int_UNDEF) too_large_constants();
  return r;
}
Int sub(Int a, Int b) {
  Int r;
  if (__builtin_sub_overflow(a, b, &r) || r == Int_UNDEF) too_large_constants();
  return r;
}
// Going through sub() catches the smallest 64-bit value, whose negation does not fit.
Int neg(Int a) { return sub(0, a); }

Int gcd(Int a, Int b) { return a == 0 ? b : gcd(b % a, a); }

}  // namespace

// The terms lie in the same block, so the memory must have been allocated with
// Linear::bytes(ps.size()). orig_size_ keeps the built count when `size` shrinks later.
Linear::Linear(const vec<Lit>& ps, const vec<Int>& cs, Int lo_, Int hi_)
    : orig_size_(ps.size()), size(ps.size()), lo(lo_), hi(hi_) {
  for (int i = 0; i < ps.size(); i++) {
    lits()[i] = ps[i];
    coefs()[i] = cs[i];
  }
}

// The references bind to fields inside the back end, so `backend` has to be declared, and thus
// constructed, before them.
PbSolver::PbSolver()
    : backend(true),
      consistent(backend.cdcl_backend->consistent),
      assignment(backend.cdcl_backend->assignment),
      trail(backend.cdcl_backend->trail) {}

PbSolver::~PbSolver() {
  if (debug_names == &variable_names) debug_names = nullptr;
  xfree(goal_function);
  for (int i = 0; i < variable_names.size(); i++) xfree(variable_names[i]);
  for (int i = 0; i < occurrence_lists.size(); i++) occurrence_lists[i].clear(true);
}

// The number of names so far serves as the new variable's index, so a name, its two per-literal
// counters and a backend variable are added together.
Var PbSolver::getVar(const char* name) {
  auto it = name_index.find(name);
  if (it != name_index.end()) return it->second;
  Var v = variable_names.size();
  variable_names.push(strdup(name));
  if (variable_names.last() == nullptr) out_of_memory();
  name_index.emplace(name, v);
  occurrence_counts.push(0);
  occurrence_counts.push(0);
  backend.newVar();
  return v;
}

Var PbSolver::existsVar(const char* name) const {
  auto it = name_index.find(name);
  return it == name_index.end() ? -1 : it->second;
}

// The sign of `relation` gives the direction and 2 makes it strict: -2 is <, -1 is <=, 0 is =, 1
// is >= and 2 is >. Less-than forms are negated first: 3x - 2y < 4 becomes -3x + 2y > -4 and, over
// integers, >= -3.
bool PbSolver::addConstr(const vec<Lit>& ps, const vec<Int>& cs, Int rhs, int relation) {
  vec<Lit> lits;
  vec<Int> coefs;
  Int bound;
  ps.copyTo(lits);
  if (relation < 0) {
    coefs.growTo(cs.size());
    for (int i = 0; i < cs.size(); i++) coefs[i] = neg(cs[i]);
    bound = neg(rhs);
    relation = -relation;
  } else {
    cs.copyTo(coefs);
    bound = rhs;
  }
  if (relation == 2) bound = add(bound, 1);
  if (normalizePb(lits, coefs, bound)) storePb(lits, coefs, bound, Int_MAX);

  // An equation also needs its <= half. It starts again from the caller's terms because the first
  // pass rewrote its copies, and it profits from units that pass asserted.
  if (relation == 0) {
    ps.copyTo(lits);
    coefs.clear();
    coefs.growTo(cs.size());
    for (int i = 0; i < cs.size(); i++) coefs[i] = neg(cs[i]);
    bound = neg(rhs);
    if (normalizePb(lits, coefs, bound)) storePb(lits, coefs, bound, Int_MAX);
  }
  return consistent;
}

// True means the arguments now hold a constraint worth storing: one term per variable, no negative
// coefficient, ascending order, no coefficient above a positive bound. False means there is
// nothing to store, because it is satisfied or because `consistent` is now false. For 3x - 2y >= 1
// the terms become 2~y + 3x >= 3; without x only 2 can be reached, so x is asserted, the bound
// falls to 0 and nothing is stored.
bool PbSolver::normalizePb(vec<Lit>& ps, vec<Int>& cs, Int& bound) {
  if (!consistent) return false;

  // Assigned terms leave; true ones lower the bound.
  int j = 0;
  for (int i = 0; i < ps.size(); i++) {
    lbool v = litValue(assignment[var(ps[i])], ps[i]);
    if (v == l_Undef) {
      if (cs[i] != 0) {
        ps[j] = ps[i];
        cs[j] = cs[i];
        j++;
      }
    } else if (v == l_True) {
      bound = sub(bound, cs[i]);
    }
  }
  ps.shrink(ps.size() - j);
  cs.shrink(cs.size() - j);

  // One term per variable: (sum over negated occurrences, sum over positive ones).
  vec<Var> order;
  std::unordered_map<Var, Pair<Int, Int>> sums;
  for (int i = 0; i < ps.size(); i++) {
    auto ins = sums.emplace(var(ps[i]), Pair<Int, Int>(0, 0));
    if (ins.second) order.push(var(ps[i]));
    Pair<Int, Int>& s = ins.first->second;
    if (sign(ps[i]))
      s.first = add(s.first, cs[i]);
    else
      s.second = add(s.second, cs[i]);
  }
  vec<Pair<Int, Lit>> terms;
  for (int i = 0; i < order.size(); i++) {
    Pair<Int, Int> s = sums[order[i]];
    // One of x and ~x is true, so the smaller sum is earned in any case and moves into the bound:
    // 2x + 5~x is 2 + 3~x.
    if (s.first < s.second) {
      bound = sub(bound, s.first);
      terms.push(Pair<Int, Lit>(sub(s.second, s.first), Lit(order[i])));
    } else {
      bound = sub(bound, s.second);
      terms.push(Pair<Int, Lit>(sub(s.first, s.second), ~Lit(order[i])));
    }
  }
  sort(terms);
  ps.clear();
  cs.clear();
  for (int i = 0; i < terms.size(); i++) {
    cs.push(terms[i].first);
    ps.push(terms[i].second);
  }

  // Also proves that the whole sum fits, so that partial sums taken later can not overflow.
  Int sum = 0;
  for (int i = 0; i < cs.size(); i++) sum = add(sum, cs[i]);

  // Repeats because clipping can create a common divisor: 3a + 5b >= 3 is clipped to 3a + 3b >= 3,
  // which the next round divides to a + b >= 1.
  for (;;) {
    bool changed = false;
    while (ps.size() > 0 && sub(sum, cs.last()) < bound) {
      assertUnit(ps.last());
      if (!consistent) return false;
      bound = sub(bound, cs.last());
      sum = sub(sum, cs.last());
      ps.pop();
      cs.pop();
      changed = true;
    }
    if (bound <= 0) return false;
    if (sum < bound) {
      consistent = false;
      return false;
    }
    Int g = cs.size() > 0 ? cs[0] : 1;
    // Equal sums on both signs, as in 2x + 2~x, leave a coefficient of 0, which must not become
    // the divisor.
    for (int i = 1; i < cs.size(); i++) g = g == 0 ? cs[i] : gcd(cs[i] % g, g);
    if (g > 1) {
      for (int i = 0; i < cs.size(); i++) cs[i] /= g;
      bound = bound / g + (bound % g != 0);  // the ceiling, without bound + g - 1
      changed = true;
    }
    // A coefficient above the bound satisfies the constraint alone, and so does one equal to it.
    for (int i = 0; i < cs.size(); i++)
      if (cs[i] > bound) {
        cs[i] = bound;
        changed = true;
      }
    if (!changed) return true;
  }
}

// Expects terms in normal form and checks nothing. The counts per literal later size the
// occurrence lists and guide the starting polarities in solve().
void PbSolver::storePb(const vec<Lit>& ps, const vec<Int>& cs, Int lo, Int hi) {
  for (int i = 0; i < ps.size(); i++) occurrence_counts[toInt(ps[i])]++;
  // Rounds up to whole pointer-sized slots: with 8-byte pointers, 20 bytes take 3.
  size_t slots = (Linear::bytes(ps.size()) + sizeof(char*) - 1) / sizeof(char*);
  void* mem = constraint_memory.alloc((int)slots);
  constraints.push(new (mem) Linear(ps, cs, lo, hi));
}

bool PbSolver::transform(ConvertT kind) {
  opt_verbosity = 0;
  opt_convert = kind;
  if (!consistent) return false;
  // Taken before conversion, which may create further variables.
  problem_var_count = backend.nVars();
  problem_constraint_count = constraints.size();
  if (backend.nVars() > 0) propagate();
  convertPbs(true);
  return consistent;
}

}  // namespace pbt

namespace pbt {

// Replaces any earlier goal. The terms are kept as given, without normalisation, so negative
// coefficients remain.
void PbSolver::addGoal(const vec<Lit>& ps, const vec<Int>& cs) {
  xfree(goal_function);
  void* mem = xmalloc(Linear::bytes(ps.size()));
  goal_function = new (mem) Linear(ps, cs, Int_MIN, Int_MAX);
  debug_names = &variable_names;
}

// Appends to the vectors, and leaves them untouched when there is no goal.
void PbSolver::get_goal(vec<Lit>& ps, vec<Int>& cs) const {
  if (goal_function == nullptr) return;
  Linear& g = *goal_function;
  for (int i = 0; i < g.size; i++) {
    ps.push(g[i]);
    cs.push(g(i));
  }
}

namespace {

// Stores goal <= bound, that is -goal >= -bound.
void boundGoal(PbSolver& s, const vec<Lit>& ps, const vec<Int>& cs, Int bound) {
  vec<Lit> lits;
  vec<Int> coefs;
  ps.copyTo(lits);
  for (int i = 0; i < cs.size(); i++) coefs.push(neg(cs[i]));
  // For 2x + 3y <= 4 this gives -2x - 3y >= -4, which normalises to ~x + ~y >= 1.
  Int lo = neg(bound);
  if (s.normalizePb(lits, coefs, lo)) s.storePb(lits, coefs, lo, Int_MAX);
}

}  // namespace

// Each model found leads to a demand for a strictly smaller goal, until none exists; the last
// model is then the best. Models of value 7 and 5 add the bounds 6 and 4, and if 4 can not be met
// the result is 5. Bounds are added for good, so they hold in all later rounds.
Int PbSolver::solve(solve_Command command) {
  opt_verbosity = 1;
  if (!consistent) return -1;
  problem_var_count = backend.nVars();
  problem_constraint_count = constraints.size();

  // The values the search tries first, set before the conversion, whose clausifier gives
  // each circuit variable the value its node has under them. In the normal form every
  // literal of a constraint helps it by being true: a variable first takes the value of
  // the literal that more stored constraints hold. Trying false first would, on a
  // constraint over many terms that adders translate, refute the all-false corner one
  // conflict at a time.
  for (Var v = 0; v < problem_var_count; v++)
    if (occurrence_counts[toInt(Lit(v))] > occurrence_counts[toInt(~Lit(v))]) backend.setPolarity(v, l_True);
  vec<Lit> goal_ps;
  vec<Int> goal_cs;
  get_goal(goal_ps, goal_cs);
  // The first models lean towards a small goal, which outweighs the constraints: each
  // term's literal prefers the value that keeps its contribution low.
  for (int i = 0; i < goal_ps.size(); i++) {
    lbool lit_pref = goal_cs[i] > 0 ? l_False : l_True;
    lbool var_pref = goal_cs[i] == 0 ? l_True : litValue(lit_pref, goal_ps[i]);
    backend.setPolarity(var(goal_ps[i]), var_pref);
  }

  reportf("Converting %d PB-constraints to clauses...\n", constraints.size());
  if (backend.nVars() > 0) propagate();
  if (!convertPbs(true)) return -1;

  Cdcl::Solver& db = *backend.cdcl_backend;
  db.verbosity = opt_verbosity;

  // Applied before the first search, so a model above the requested goal is never accepted.
  if (opt_goal != Int_MAX) {
    boundGoal(*this, goal_ps, goal_cs, opt_goal);
    convertPbs(false);
  }

  bool found = false;
  vec<Lit> no_assumptions;
  for (;;) {
    if (!backend.solve(no_assumptions)) {
      // Without any model the problem itself has no solution; otherwise only the last goal bound
      // failed.
      if (!found) return -1;
      break;
    }
    found = true;
    best_model.clear();
    // Variables made during conversion are left out of the model.
    for (Var v = 0; v < problem_var_count; v++) best_model.push(db.model[v] == l_True);
    if (goal_function == nullptr) break;
    Int value = 0;
    for (int i = 0; i < goal_ps.size(); i++)
      if (litValue(db.model[var(goal_ps[i])], goal_ps[i]) == l_True) value = add(value, goal_cs[i]);
    best_goal_value = value;
    if (command == sc_FirstSolution) break;
    if (opt_verbosity > 0) reportf("\bFound solution: %" PRId64 "\b\n", value);
    boundGoal(*this, goal_ps, goal_cs, sub(value, 1));
    // The new bound may already fail at top level, which proves the current model best without
    // another search.
    if (!consistent) break;
    convertPbs(false);
  }
  return best_goal_value;
}

}  // namespace pbt
