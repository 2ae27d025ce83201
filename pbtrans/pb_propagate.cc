// Shrinking the stored constraints before conversion: bound propagation against the
// backend's top-level assignment, merging of neighbouring constraints over the same terms,
// and rewriting of clause-like constraints into backend clauses.
#include "pbtrans/pb_solver.hh"

namespace pbt {

// Returns true when the constraint can be dropped: what is left either holds for all values or can
// not hold at all, and the latter clears `consistent`. Terms must be in ascending coefficient
// order, as normalizePb leaves them. For a + 2b + 3c >= 5 the total is 6: c is forced since 6 - 3
// < 5, leaving lo 2 and total 3; b is forced since 3 - 2 < 2, leaving lo 0; a stays free and the
// constraint goes.
bool PbSolver::propagate(Linear& c) {
  Int true_sum = 0, total = 0;
  int j = 0;
  for (int i = 0; i < c.size; i++) {
    lbool v = litValue(assignment[var(c[i])], c[i]);
    if (v == l_Undef) {
      total += c(i);
      c[j] = c[i];
      c(j) = c(i);
      j++;
    } else if (v == l_True) {
      true_sum += c(i);
    }
  }
  c.size = j;
  // Int_MIN and Int_MAX stand for "no bound"; shifting them would turn them into ordinary bounds.
  if (c.lo != Int_MIN) c.lo -= true_sum;
  if (c.hi != Int_MAX) c.hi -= true_sum;

  // Starts at the largest coefficient: once that term is not forced, no smaller one can be, so the
  // loop may stop there.
  while (c.size > 0) {
    Int k = c(c.size - 1);
    Lit p = c[c.size - 1];
    if (k > c.hi) {
      assertUnit(~p);
    } else if (total - k < c.lo) {
      assertUnit(p);
      if (c.lo != Int_MIN) c.lo -= k;
      if (c.hi != Int_MAX) c.hi -= k;
    } else {
      break;
    }
    c.size--;
    total -= k;
  }
  if (c.lo <= 0) c.lo = Int_MIN;
  if (total < c.hi) c.hi = Int_MAX;

  if (c.size > 0) return c.lo == Int_MIN && c.hi == Int_MAX;
  // With no terms left the sum is 0, which has to lie between lo and hi.
  if (c.lo > 0 || c.hi < 0) consistent = false;
  return true;
}

// The lists hold indexes into `constraints`, one list per literal, so a constraint dropped through
// one list is seen as null through the others.
void PbSolver::setupOccurs() {
  occurrence_lists.clear(true);
  occurrence_lists.growTo(2 * backend.nVars());
  for (int i = 0; i < occurrence_counts.size() && i < occurrence_lists.size(); i++)
    occurrence_lists[i].grow(occurrence_counts[i]);
  for (int i = 0; i < constraints.size(); i++) {
    if (constraints[i] == nullptr) continue;
    Linear& c = *constraints[i];
    for (int k = 0; k < c.size; k++) occurrence_lists[toInt(c[k])].push(i);
  }
}

// Handles the trail from propagation_head on. Units forced along the way have their terms cut from
// the constraint at once, so a later visit does not count them twice.
void PbSolver::propagate() {
  if (backend.nVars() == 0) return;
  if (occurrence_lists.size() == 0) setupOccurs();
  if (opt_verbosity > 0) reportf("  -- Unit propagations: ");
  bool printed = false;
  while (propagation_head < trail.size()) {
    Lit p = trail[propagation_head++];
    int trail_before = trail.size();
    // Both signs matter: a true literal lowers the bounds, a false one lowers the total that can
    // still be reached.
    for (int sgn = 0; sgn < 2; sgn++) {
      vec<int>& occ = occurrence_lists[toInt(Lit(var(p), sgn == 1))];
      for (int i = 0; i < occ.size(); i++) {
        Linear* c = constraints[occ[i]];
        if (c == nullptr) continue;
        if (propagate(*c)) constraints[occ[i]] = nullptr;
      }
    }
    if (opt_verbosity > 0 && trail.size() > trail_before) {
      reportf("p");
      printed = true;
    }
    if (!consistent) return;
  }
  if (opt_verbosity > 0) reportf(printed ? "\n" : "(none)\n");
  // Emptied so that the next call rebuilds the lists and sees constraints stored in the meantime.
  occurrence_lists.clear(true);
}

void PbSolver::findIntervals() {
  if (opt_verbosity > 0) reportf("  -- Detecting intervals from adjacent constraints: ");
  bool found = false;
  int prev = -1;
  for (int i = 0; i < constraints.size(); i++) {
    if (constraints[i] == nullptr) continue;
    if (prev != -1) {
      Linear& c = *constraints[prev];
      Linear& d = *constraints[i];
      if (c.size == d.size) {
        bool equal = true, complementary = true;
        for (int k = 0; k < c.size; k++) {
          if (c(k) != d(k)) equal = complementary = false;
          if (c[k] != d[k]) equal = false;
          if (c[k] != ~d[k]) complementary = false;
          if (!equal && !complementary) break;
        }
        // The bounds are intersected into the later constraint, which then becomes `prev`, so a
        // run of equal neighbours collapses into its last member.
        if (equal) {
          if (c.lo > d.lo) d.lo = c.lo;
          if (c.hi < d.hi) d.hi = c.hi;
          constraints[prev] = nullptr;
          found = true;
          if (opt_verbosity > 0) reportf("=");
        } else if (complementary) {
          // Every coefficient of c is one of d's, so s fits: the store checked its total.
          Int s = 0;
          for (int k = 0; k < c.size; k++) s += c(k);
          // Over complementary literals sum(c) = s - sum(d), so the bounds swap roles. The
          // equation a + b + c = 2 is stored as a + b + c >= 2 and ~a + ~b + ~c >= 1; here s = 3,
          // which gives the second one hi = 3 - 2 = 1 and makes it an equation again.
          Int lo = c.hi == Int_MAX ? Int_MIN : s - c.hi;
          Int hi = c.lo == Int_MIN ? Int_MAX : s - c.lo;
          if (lo > d.lo) d.lo = lo;
          if (hi < d.hi) d.hi = hi;
          constraints[prev] = nullptr;
          found = true;
          if (opt_verbosity > 0) reportf("#");
        }
      }
    }
    prev = i;
  }
  if (opt_verbosity > 0) reportf(found ? "\n" : "(none)\n");
}

bool PbSolver::rewriteAlmostClauses() {
  if (opt_verbosity > 0) reportf("  -- Clauses(.)/Splits(s): ");
  int splits = 0;
  bool rewritten = false;
  vec<Lit> ps;
  vec<Int> cs;
  for (int i = 0; i < constraints.size(); i++) {
    if (constraints[i] == nullptr || constraints[i]->hi != Int_MAX) continue;
    Linear& c = *constraints[i];
    int n = c.size;
    while (n > 0 && c(n - 1) == c.lo) n--;
    // Terms from n on reach lo alone. A single smaller term can not, so it adds nothing: a + 3b +
    // 3c >= 3 becomes the clause b or c.
    if (n <= 1) {
      if (opt_verbosity > 0) reportf(".");
      ps.clear();
      for (int k = n; k < c.size; k++) ps.push(c[k]);
      backend.addClause(ps);
      constraints[i] = nullptr;
      rewritten = true;
    } else if (c.size - n >= 3) {
      // With a + 2b + 3c + 3d + 3e >= 3, n is 2: the clause is x or c or d or e, and a + 2b + 3~x
      // >= 3 stays as a constraint.
      if (opt_verbosity > 0) reportf("s");
      char* name = nsprintf("@split%d", splits++);
      Lit x(getVar(name));
      xfree(name);
      ps.clear();
      ps.push(x);
      for (int k = n; k < c.size; k++) ps.push(c[k]);
      backend.addClause(ps);
      if (!consistent) {
        if (opt_verbosity > 0) reportf("\n");
        return false;
      }
      // x stands for "one of the trailing literals holds"; otherwise the leading terms
      // must reach lo on their own. c may move when constraints grows: copy first.
      Int lo = c.lo;
      ps.clear();
      cs.clear();
      ps.push(~x);
      cs.push(lo);
      for (int k = 0; k < n; k++) {
        ps.push(c[k]);
        cs.push(c(k));
      }
      constraints[i] = nullptr;
      Int bound = lo;
      if (normalizePb(ps, cs, bound)) storePb(ps, cs, bound, Int_MAX);
      rewritten = true;
      if (!consistent) {
        if (opt_verbosity > 0) reportf("\n");
        return false;
      }
    }
  }
  if (opt_verbosity > 0) reportf(rewritten ? "\n" : "(none)\n");
  return true;
}

}  // namespace pbt
