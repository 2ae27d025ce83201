// Variable elimination: by an equivalence x <-> q, by a gate definition
// x <-> y1 & ... & yk, or by replacing x's clauses with their resolvents, each only when the
// formula does not grow. Every clause an elimination removes is written to the
// eliminated-clause file first, so a model can later be extended to x.
#include <algorithm>
#include <vector>

#include "pbtrans/simp/simp_solver.hh"

namespace pbt {
namespace Simp {

bool merge(Clause a, Clause b, Lit pa, Lit pb, vec<char>& marks, vec<Lit>& out) {
  for (int i = 0; i < a->size(); i++) {
    Lit l = (*a)[i];
    if (l == pa) continue;
    marks[toInt(l)] = 1;
    out.push(l);
  }
  bool ok = true;
  for (int i = 0; i < b->size(); i++) {
    Lit l = (*b)[i];
    if (l == pb) continue;
    if (marks[toInt(~l)]) {
      ok = false;
      break;
    }
    if (!marks[toInt(l)]) out.push(l);
  }
  for (int i = 0; i < a->size(); i++) marks[toInt((*a)[i])] = 0;
  return ok;
}

void Solver::orderVarsForElim(vec<int>& order) {
  order.clear();
  std::vector<Pair<int, int>> costs;
  for (int i = 0; i < touched_list.size(); i++) {
    Var v = touched_list[i];
    touched_vars[v] = 0;
    int cost = occSize(Lit(v)) * occSize(~Lit(v));
    costs.push_back(Pair<int, int>(cost, v));
  }
  touched_list.clear();
  // The pairs are distinct (one per variable), so any correct sort gives the one order.
  std::sort(costs.begin(), costs.end());
  for (size_t i = 0; i < costs.size(); i++)
    if (costs[i].first != 0) order.push(costs[i].second);
}

Lit Solver::findUnitDef(Var x, vec<Clause>& pos, vec<Clause>& neg) {
  Lit px = Lit(x);
  vec<Lit>& others = unit_def_buffer;
  others.clear();
  for (int i = 0; i < pos.size(); i++) {
    Clause c = pos[i];
    if (c->size() == 2) others.push((*c)[0] == px ? (*c)[1] : (*c)[0]);
  }
  for (int i = 0; i < neg.size(); i++) {
    Clause c = neg[i];
    if (c->size() != 2) continue;
    Lit q = (*c)[0] == ~px ? (*c)[1] : (*c)[0];
    for (int k = 0; k < others.size(); k++)
      if (others[k] == ~q) return q;
  }
  return lit_Undef;
}

bool Solver::findDef(Lit x, vec<Clause>& pos, vec<Clause>& neg, Clause def) {
  Clause d = scratchClause(findDef_clause);
  for (int i = 0; i < neg.size(); i++) {
    Clause c = neg[i];
    if (c->size() == 2) d->push(~((*c)[0] == ~x ? (*c)[1] : (*c)[0]));
  }
  uint64_t sig = d->signature();
  bool found = false;
  if (opt_hyper1_res && isSubsumed(d)) {
    // x implies every y, and a stored clause rules them out together: x is false.
    def->clear();
    found = true;
  } else if (opt_def_elim) {
    d->push(x);
    uint64_t allowed = sig | litBit(x);
    for (int i = 0; i < pos.size(); i++) {
      Clause c = pos[i];
      if ((c->signature() & ~allowed) != 0 || !subset(c, d, lit_marks)) continue;
      if (def->size() > 0 && def->size() >= c->size()) def->clear();
      if (def->size() == 0)
        for (int k = 0; k < c->size(); k++)
          if ((*c)[k] != x) def->push(~(*c)[k]);
    }
    found = def->size() > 0;
  }
  return found;
}

int Solver::substitute(Lit x, Clause def, vec<Clause>& pos, vec<Clause>& neg, vec<Clause>* out) {
  vec<Lit>& work = substitute_buffer;
  int count = 0;
  auto emit = [&]() {
    if (out != nullptr) {
      Clause c = addClause(work);
      if (c != Clause_NULL) out->push(c);
      return;
    }
    sortUnique(work);
    if (!tautology(work)) count++;
  };
  for (int i = 0; i < def->size(); i++) {
    Lit y = (*def)[i];
    for (int k = 0; k < pos.size(); k++) {
      Clause h = pos[k];
      if (h == Clause_NULL) continue;
      bool skip = false;
      for (int m = 0; m < h->size(); m++)
        if ((*h)[m] == ~y) skip = true;
      if (skip) continue;
      work.clear();
      for (int m = 0; m < h->size(); m++) work.push((*h)[m] == x ? y : (*h)[m]);
      emit();
    }
  }
  for (int k = 0; k < neg.size(); k++) {
    Clause g = neg[k];
    if (g == Clause_NULL) continue;
    bool skip = false;
    for (int m = 0; m < g->size() && !skip; m++)
      for (int i = 0; i < def->size(); i++)
        if ((*g)[m] == (*def)[i]) skip = true;
    if (skip) continue;
    work.clear();
    for (int m = 0; m < g->size(); m++) {
      if ((*g)[m] == ~x)
        for (int i = 0; i < def->size(); i++) work.push(~(*def)[i]);
      else
        work.push((*g)[m]);
    }
    emit();
  }
  return count;
}

void Solver::takeOccurrences(Var x, vec<Clause>& saved_pos, vec<Clause>& saved_neg) {
  swapVecs(saved_pos, occurs(Lit(x)));
  swapVecs(saved_neg, occurs(~Lit(x)));
  list_taken[toInt(Lit(x))] = list_taken[toInt(~Lit(x))] = 1;
  for (int i = 0; i < saved_pos.size(); i++) unlinkClause(saved_pos[i], x);
  for (int i = 0; i < saved_neg.size(); i++) unlinkClause(saved_neg[i], x);
  list_taken[toInt(Lit(x))] = list_taken[toInt(~Lit(x))] = 0;
}

void Solver::eliminateBySubstitution(Var x, Lit l, Clause def) {
  vec<Clause> saved_pos, saved_neg;
  takeOccurrences(x, saved_pos, saved_neg);
  vec<Clause> added;
  if (l == Lit(x))
    substitute(l, def, saved_pos, saved_neg, &added);
  else
    substitute(l, def, saved_neg, saved_pos, &added);
  propagateToplevel();
  // The saved clauses are unlinked everywhere: their ids and memory go back in any case.
  for (int i = 0; i < saved_pos.size(); i++) deallocClause(saved_pos[i]);
  for (int i = 0; i < saved_neg.size(); i++) deallocClause(saved_neg[i]);
  if (consistent) markEliminated(x);
}

void Solver::eliminateByResolution(Var x) {
  vec<Clause> saved_pos, saved_neg;
  takeOccurrences(x, saved_pos, saved_neg);
  vec<Lit>& r = resolvent_buffer;
  for (int i = 0; i < saved_pos.size(); i++)
    for (int k = 0; k < saved_neg.size(); k++) {
      r.clear();
      if (!merge(saved_pos[i], saved_neg[k], Lit(x), ~Lit(x), lit_marks, r)) continue;
      addClause(r);
      propagateToplevel();
    }
  for (int i = 0; i < saved_pos.size(); i++) deallocClause(saved_pos[i]);
  for (int i = 0; i < saved_neg.size(); i++) deallocClause(saved_neg[i]);
  markEliminated(x);
}

// Non-tautological resolvents on x; counting stops once it exceeds stop_above (when
// stop_above >= 0). literals_after receives their total length up to that point.
int Solver::countResolvents(Var x, int stop_above, int& literals_after) {
  vec<Clause>& pos = occurs(Lit(x));
  vec<Clause>& neg = occurs(~Lit(x));
  vec<Lit>& r = resolvent_buffer;
  int count = 0;
  literals_after = 0;
  for (int i = 0; i < pos.size(); i++)
    for (int k = 0; k < neg.size(); k++) {
      r.clear();
      if (!merge(pos[i], neg[k], Lit(x), ~Lit(x), lit_marks, r)) continue;
      count++;
      if (stop_above >= 0 && count > stop_above) return count;
      literals_after += r.size();
    }
  return count;
}

bool Solver::maybeEliminate(Var x) {
  // Removals leave dead entries until a list is read through occurs(): the lists are
  // fetched again after every step that may remove clauses.
  if (value(x) != l_Undef || frozen[x] || (occSize(Lit(x)) == 0 && occSize(~Lit(x)) == 0)) return false;

  if (opt_unit_def) {
    Lit q = findUnitDef(x, occurs(Lit(x)), occurs(~Lit(x)));
    if (q == lit_Undef) propagateToplevel();
    if (!consistent) return true;
    if (q != lit_Undef) {
      Clause def = scratchClause(def_clause);
      def->push(q);
      eliminateBySubstitution(x, Lit(x), def);
      return true;
    }
  }
  if (value(x) != l_Undef) return true;  // top-level propagation assigned it

  vec<Clause>& pos = occurs(Lit(x));
  vec<Clause>& neg = occurs(~Lit(x));
  if (pos.size() >= 8 && neg.size() >= 8) return false;
  int literals_before = 0;
  for (int i = 0; i < pos.size(); i++) literals_before += pos[i]->size();
  for (int i = 0; i < neg.size(); i++) literals_before += neg[i]->size();
  if (pos.size() >= 3 && neg.size() >= 3 && literals_before > 300) return false;
  int clauses_before = pos.size() + neg.size();

  if ((opt_def_elim || opt_hyper1_res) && !(pos.size() <= 2 && neg.size() <= 2)) {
    Clause def = scratchClause(def_clause);
    bool rejected = false;
    int outcome = 0;  // 0: go on, 1: eliminated or assigned, 2: leave x alone
    if (findDef(Lit(x), pos, neg, def)) {
      if (def->size() == 0) {
        enqueue(~Lit(x));
        outcome = 1;
      } else if (substitute(Lit(x), def, pos, neg, nullptr) <= clauses_before) {
        eliminateBySubstitution(x, Lit(x), def);
        outcome = 1;
      } else {
        def->clear();
        rejected = true;
      }
    }
    if (outcome == 0 && findDef(~Lit(x), neg, pos, def)) {
      if (def->size() == 0) {
        enqueue(Lit(x));
        outcome = 1;
      } else if (substitute(~Lit(x), def, neg, pos, nullptr) <= clauses_before) {
        eliminateBySubstitution(x, ~Lit(x), def);
        outcome = 1;
      } else {
        outcome = 2;
      }
    } else if (outcome == 0 && rejected) {
      outcome = 2;
    }
    if (outcome == 1) return true;
    if (outcome == 2) return false;
  }

  int literals_after = 0;
  int count = countResolvents(x, clauses_before, literals_after);
  bool ran_to_end = count <= clauses_before;
  if (opt_niver ? literals_before >= literals_after : ran_to_end) {
    eliminateByResolution(x);
    return true;
  }

  // Asymmetric branching may shorten x's clauses enough for resolution to pay off. Without
  // it the recount below would repeat the one above.
  if (!opt_asym_branch) return false;
  bool ran_a = false;
  if (occSize(Lit(x)) < 10) {
    asymmetricBranching(Lit(x));
    if (!consistent) return true;
    ran_a = true;
  }
  if (occSize(~Lit(x)) < 10) {
    asymmetricBranching(~Lit(x));
    if (!consistent) return true;
    if (value(x) != l_Undef) return false;
  } else if (!(ran_a && value(x) == l_Undef)) {
    return false;
  }
  count = countResolvents(x, -1, literals_after);
  if (opt_niver ? literals_before < literals_after : clauses_before < count) return false;
  eliminateByResolution(x);
  return true;
}

}  // namespace Simp
}  // namespace pbt
