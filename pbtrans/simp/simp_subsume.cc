// Subsumption (removing clauses that others subsume), self-subsuming resolution
// (strengthening), top-level propagation through the occurrence lists, and the subsumption
// phase that opens every simplification pass.
#include "pbtrans/simp/simp_solver.hh"

namespace pbt {
namespace Simp {

namespace {

// The signature of the negated literals: bits 2k and 2k + 1 exchanged.
inline uint64_t flip(uint64_t s) {
  const uint64_t even = 0x5555555555555555ULL;
  return ((s & even) << 1) | ((s >> 1) & even);
}

}  // namespace

bool subset(Clause a, Clause b, vec<char>& marks) {
  for (int i = 0; i < b->size(); i++) marks[toInt((*b)[i])] = 1;
  bool result = true;
  for (int i = 0; i < a->size(); i++)
    if (!marks[toInt((*a)[i])]) {
      result = false;
      break;
    }
  for (int i = 0; i < b->size(); i++) marks[toInt((*b)[i])] = 0;
  return result;
}

void Solver::findSubsumed(Clause c, vec<Clause>& out) {
  int best = 0;
  for (int i = 1; i < c->size(); i++)
    if (occSize((*c)[i]) < occSize((*c)[best])) best = i;
  findSupersets(c, c->signature(), (*c)[best], out);
}

// A clause that holds every literal of c is in the occurrence list of each of them, so the
// list of any one literal of c holds them all; the shortest is read.
void Solver::findSupersets(Clause c, uint64_t sig, Lit in_c, vec<Clause>& out) {
  vec<Clause>& cs = occurs(in_c);
  for (int i = 0; i < cs.size(); i++) {
    Clause d = cs[i];
    if (d == c || d->size() < c->size() || (sig & ~d->signature()) != 0) continue;
    if (subset(c, d, lit_marks)) out.push(d);
  }
}

bool Solver::isSubsumed(Clause c) {
  uint64_t sig = c->signature();
  for (int i = 0; i < c->size(); i++) {
    vec<Clause>& cs = occurs((*c)[i]);
    for (int k = 0; k < cs.size(); k++) {
      Clause d = cs[k];
      if (d == c || d->size() > c->size() || (d->signature() & ~sig) != 0) continue;
      if (subset(d, c, lit_marks)) return true;
    }
  }
  return false;
}

void Solver::subsume0(Clause c, int* counter) {
  if (!opt_0sub) return;
  vec<Clause>& found = subsumed_buffer;
  found.clear();
  findSubsumed(c, found);
  for (int i = 0; i < found.size(); i++) {
    if (counter != nullptr) (*counter)++;
    removeClause(found[i]);
  }
}

// The clauses that hold c with one literal negated lose that literal. Each of the n
// negations is looked up as findSubsumed would look it up, without its n steps per
// negation: the signature follows from per-bit counts of c's literals, and the literal
// with the shortest occurrence list (the first of them, as findSubsumed takes it) from the
// shortest before and after the negated position, known until a clause is strengthened.
void Solver::subsume1(Clause c, int* counter) {
  if (!opt_1sub) return;
  if (subsume1_clause == Clause_NULL) subsume1_clause = Clause_t::newTemporary();
  Clause t = subsume1_clause;
  t->clear();
  for (int i = 0; i < c->size(); i++) t->push((*c)[i]);
  int n = t->size();
  int bit_count[64] = {0};
  uint64_t sig = 0;
  for (int i = 0; i < n; i++) {
    bit_count[toInt((*t)[i]) & 63]++;
    sig |= litBit((*t)[i]);
  }
  vec<int>& first = subsume1_first;  // first[i]: the shortest list among positions < i
  vec<int>& last = subsume1_last;    // last[i]: the same among positions > i
  first.clear();
  last.clear();
  first.growTo(n, -1);
  last.growTo(n, -1);
  bool shortest_known = false;
  vec<Clause> found;
  registerIteration(found);
  for (int i = 0; i < n; i++) {
    if (!shortest_known) {
      for (int k = 1; k < n; k++)
        first[k] = first[k - 1] < 0 || occSize((*t)[k - 1]) < occSize((*t)[first[k - 1]]) ? k - 1 : first[k - 1];
      for (int k = n - 2; k >= 0; k--)
        last[k] = last[k + 1] < 0 || occSize((*t)[k + 1]) <= occSize((*t)[last[k + 1]]) ? k + 1 : last[k + 1];
      shortest_known = true;
    }
    Lit l = (*t)[i];
    (*t)[i] = ~l;
    uint64_t flipped_sig = sig;
    if (bit_count[toInt(l) & 63] == 1) flipped_sig &= ~litBit(l);
    flipped_sig |= litBit(~l);
    int best = i;
    if (first[i] >= 0 && occSize((*t)[first[i]]) <= occSize(~l)) best = first[i];
    if (last[i] >= 0 && occSize((*t)[last[i]]) < occSize((*t)[best])) best = last[i];
    findSupersets(t, flipped_sig, (*t)[best], found);
    for (int k = 0; k < found.size(); k++) {
      if (found[k] == Clause_NULL) continue;
      if (counter != nullptr) (*counter)++;
      strengthenClause(found[k], ~l);
      shortest_known = false;
    }
    (*t)[i] = l;
    found.clear();
  }
  unregisterIteration(found);
}

void Solver::propagateToplevel() {
  assert(decisionLevel() == 0);
  for (int i = 0; i < pending_units.size(); i++) {
    if (!enqueue(pending_units[i])) {
      consistent = false;
      propagation_queue.clear();
      return;
    }
  }
  pending_units.clear();

  while (!propagation_queue.empty()) {
    Lit p = propagation_queue.pop();
    vec<Clause> satisfied_list;
    swapVecs(satisfied_list, occurs(p));
    list_taken[toInt(p)] = 1;
    for (int i = 0; i < satisfied_list.size(); i++) removeClause(satisfied_list[i]);
    list_taken[toInt(p)] = 0;

    vec<Clause> shortened;
    swapVecs(shortened, occurs(~p));
    list_taken[toInt(~p)] = 1;
    registerIteration(shortened);
    for (int i = 0; i < shortened.size(); i++)
      if (shortened[i] != Clause_NULL) strengthenClause(shortened[i], ~p);
    unregisterIteration(shortened);
    list_taken[toInt(~p)] = 0;
  }
  propagation_queue.clear();
}

// Returns false when a contradiction ends the whole simplification.
bool Solver::subsumptionPhase() {
  if (verbosity > 0) reportf("  -- subsuming                       \r");
  if (!opt_0sub && !opt_1sub) {
    added_set.clear();
    strengthened_set.clear();
    return true;
  }
  int literals_removed = 0, clauses_subsumed = 0;

  if (added_set.size() <= nProblemClauses() / 2) {
    // Incremental: only the neighbourhood of the clauses added since the last pass.
    CSet s1, s0;
    vec<char> seen(2 * nVars(), 0);
    for (int i = 0; i < added_set.size(); i++) {
      Clause c = added_set[i];
      if (c == Clause_NULL) continue;
      s1.add(c);
      uint64_t sig = c->signature();
      uint64_t both = sig | flip(sig);
      for (int k = 0; k < c->size(); k++) {
        Lit l = (*c)[k];
        if (seen[toInt(l)]) continue;
        seen[toInt(l)] = 1;
        // Clauses that strengthen c: all of d in c but one literal, which is negated in c.
        vec<Clause>& ns = occurs(~l);
        for (int j = 0; j < ns.size(); j++) {
          Clause d = ns[j];
          uint64_t dsig = d->signature();
          if (d == c || d->size() > c->size() || (dsig & ~both) != 0) continue;
          if (__builtin_popcountll(dsig & ~sig) > 1) continue;
          for (int m = 0; m < c->size(); m++) lit_marks[toInt((*c)[m])] = 1;
          int flipped = 0;
          bool ok = true;
          for (int m = 0; m < d->size() && ok; m++) {
            Lit q = (*d)[m];
            if (lit_marks[toInt(q)]) continue;
            if (lit_marks[toInt(~q)] && flipped == 0)
              flipped++;
            else
              ok = false;
          }
          for (int m = 0; m < c->size(); m++) lit_marks[toInt((*c)[m])] = 0;
          if (ok && flipped == 1) s1.add(d);
        }
        // Clauses that may subsume c.
        vec<Clause>& ps = occurs(l);
        for (int j = 0; j < ps.size(); j++)
          if ((ps[j]->signature() & ~sig) == 0) s0.add(ps[j]);
      }
    }
    added_set.clear();
    registerSet(s0);
    registerSet(s1);
    for (;;) {
      if (s1.size() == 0 && strengthened_set.size() == 0) break;
      // Count only live members: the sets keep null entries.
      bool any = false;
      for (int i = 0; i < s1.size() && !any; i++) any = s1[i] != Clause_NULL;
      for (int i = 0; i < strengthened_set.size() && !any; i++) any = strengthened_set[i] != Clause_NULL;
      if (!any) break;
      for (int i = 0; i < strengthened_set.size(); i++) {
        Clause c = strengthened_set[i];
        if (c == Clause_NULL) continue;
        s1.add(c);
        s0.add(c);
      }
      strengthened_set.clear();
      for (int i = 0; i < s1.size(); i++)
        if (s1[i] != Clause_NULL) subsume1(s1[i], &literals_removed);
      s1.clear();
      propagateToplevel();
      if (!consistent) {
        if (verbosity > 0) reportf("(contradiction during subsumption)\n");
        unregisterSet(s1);
        unregisterSet(s0);
        return false;
      }
    }
    unregisterSet(s1);
    for (int i = 0; i < s0.size(); i++)
      if (s0[i] != Clause_NULL) subsume0(s0[i], &clauses_subsumed);
    s0.clear();
    unregisterSet(s0);
  } else {
    added_set.clear();
    strengthened_set.clear();
    for (int i = 0; i < problem_clauses.size(); i++)
      if (problem_clauses[i] != Clause_NULL) subsume1(problem_clauses[i], &literals_removed);
    propagateToplevel();
    if (!consistent) {
      if (verbosity > 0) reportf("(contradiction during subsumption)\n");
      return false;
    }
    CSet s1;
    registerSet(s1);
    for (;;) {
      bool any = false;
      for (int i = 0; i < strengthened_set.size(); i++) {
        Clause c = strengthened_set[i];
        if (c == Clause_NULL) continue;
        s1.add(c);
        any = true;
      }
      strengthened_set.clear();
      if (!any) break;
      for (int i = 0; i < s1.size(); i++)
        if (s1[i] != Clause_NULL) subsume1(s1[i], &literals_removed);
      s1.clear();
      propagateToplevel();
      if (!consistent) {
        if (verbosity > 0) reportf("(contradiction during subsumption)\n");
        unregisterSet(s1);
        return false;
      }
    }
    unregisterSet(s1);
    for (int i = 0; i < problem_clauses.size(); i++)
      if (problem_clauses[i] != Clause_NULL) subsume0(problem_clauses[i], &clauses_subsumed);
  }
  if (verbosity > 1 && (literals_removed > 0 || clauses_subsumed > 0))
    reportf("  #literals-removed: %d    #clauses-subsumed: %d\n", literals_removed, clauses_subsumed);
  return true;
}

}  // namespace Simp
}  // namespace pbt
