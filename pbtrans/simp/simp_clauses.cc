// The clause database: every addition, rewrite and removal keeps the watch lists, the
// occurrence lists, the counters, the registered live vectors and sets and the
// eliminated-clause file in step.
#include "pbtrans/simp/simp_solver.hh"

namespace pbt {
namespace Simp {

namespace {

int allocClauseId(vec<Clause>& clauses, vec<int>& free_ids) {
  if (free_ids.size() > 0) {
    int id = free_ids.last();
    free_ids.pop();
    return id;
  }
  clauses.push(Clause_NULL);
  return clauses.size() - 1;
}

// Drops the first entry equal to c, keeping the order of the others: the occurrence lists'
// order is the order in which the simplification visits clauses.
void removeEntry(vec<Clause>& v, Clause c) {
  int i = 0, n = v.size();
  while (i < n && v[i] != c) i++;
  if (i == n) return;  // a list taken over by top-level propagation no longer holds it
  memmove(&v[i], &v[i + 1], sizeof(Clause) * (size_t)(n - i - 1));
  v.pop();
}

}  // namespace

bool satisfied(const Solver& s, Clause c) {
  for (int i = 0; i < c->size(); i++) {
    Lit p = (*c)[i];
    lbool v = s.assignment[var(p)];
    if (v == l_Error) return true;
    if (litValue(v, p) == l_True && s.level[var(p)] == 0) return true;
  }
  return false;
}

Clause Solver::allocClause(const vec<Lit>& ps, bool learnt, Clause overwrite) {
  int id;
  void* mem;
  if (overwrite != Clause_NULL) {
    // Rewritten in its own block: handles held elsewhere stay valid.
    assert(Clause_t::bytesFor(ps.size(), learnt) <= Clause_t::bytesFor(overwrite->size(), overwrite->learnt()));
    id = overwrite->id();
    bool from_malloc = overwrite->fromMalloc();
    Clause c = Clause_t::construct(overwrite, id, ps, learnt);
    c->setFromMalloc(from_malloc);
    return c;
  }
  if (ps.size() > Clause_t::max_size) out_of_memory();
  id = learnt ? allocClauseId(learnt_clauses, free_learnt_ids) : allocClauseId(problem_clauses, free_problem_ids);
  size_t bytes = Clause_t::bytesFor(ps.size(), learnt);
  bool from_malloc = !ClausePool::pooled(bytes);
  mem = from_malloc ? xmalloc(bytes) : clause_pool.alloc(bytes);
  Clause c = Clause_t::construct(mem, id, ps, learnt);
  c->setFromMalloc(from_malloc);
  return c;
}

void Solver::freeBlock(Clause c) {
  if (c->fromMalloc())
    xfree(c);
  else
    clause_pool.release(c, Clause_t::bytesFor(c->size(), c->learnt()));
}

void Solver::releaseMemory(Clause c) {
  if (c->dead()) {
    garbage.push(c);
    garbage_literals += c->size();
  } else {
    freeBlock(c);
  }
}

void Solver::deallocClause(Clause c, bool memory_only) {
  if (c == Clause_NULL) return;
  if (!memory_only) {
    if (c->learnt()) {
      learnt_clauses[c->id()] = Clause_NULL;
      free_learnt_ids.push(c->id());
    } else {
      problem_clauses[c->id()] = Clause_NULL;
      free_problem_ids.push(c->id());
    }
  }
  releaseMemory(c);
}

void Solver::cleanOccurs(int lit_index) {
  vec<Clause>& occ = occurrence_lists[lit_index];
  int j = 0;
  for (int i = 0; i < occ.size(); i++)
    if (!occ[i]->dead()) occ[j++] = occ[i];
  assert(occ.size() - j == occurrence_dead[lit_index]);
  occ.shrink(occ.size() - j);
  occurrence_dead[lit_index] = 0;
}

void Solver::collectGarbage() {
  for (int k = 0; k < dirty_lits.size(); k++) {
    int i = dirty_lits[k];
    lists_dirty[i] = 0;
    if (occurrence_dead[i] > 0) cleanOccurs(i);
    vec<Clause>& ws = watch_lists[i];
    int j = 0;
    for (int m = 0; m < ws.size(); m++)
      if (!ws[m]->dead()) ws[j++] = ws[m];
    ws.shrink(ws.size() - j);
  }
  dirty_lits.clear();
  for (int k = 0; k < garbage.size(); k++) freeBlock(garbage[k]);
  garbage.clear();
  garbage_literals = 0;
}

Clause Solver::addClause(const vec<Lit>& ps_in, bool learnt, Clause overwrite) {
  if (!consistent) {
    deallocClause(overwrite);
    return Clause_NULL;
  }
  vec<Lit>& ps = add_buffer;
  assert(&ps_in != &add_buffer);
  ps_in.copyTo(ps);
  if (!learnt) {
    for (int i = 0; i < ps.size();) {
      lbool v = value(ps[i]);
      if (v == l_True) {
        deallocClause(overwrite);
        return Clause_NULL;
      }
      if (v == l_False) {
        ps[i] = ps.last();
        ps.pop();
      } else {
        i++;
      }
    }
    sortUnique(ps);
    if (tautology(ps)) {
      deallocClause(overwrite);
      return Clause_NULL;
    }
  }
  if (ps.size() == 0) {
    deallocClause(overwrite);
    consistent = false;
    return Clause_NULL;
  }
  if (ps.size() == 1) {
    deallocClause(overwrite);
    if (decisionLevel() > 0) pending_units.push(ps[0]);
    if (!enqueue(ps[0])) consistent = false;
    return Clause_NULL;
  }

  bool as_problem = !learnt || opt_keep_all;
  Clause c = allocClause(ps, !as_problem, overwrite);
  if (occurrence_mode != occ_Disabled) {
    // Subsumed clauses go only at the top level: above it one of them may be the reason of
    // an assignment that conflict analysis still reads.
    if (as_problem && decisionLevel() == 0) subsume0(c);
    if (covered(c)) {
      for (int i = 0; i < c->size(); i++) {
        pushGrowing(occurrence_lists[toInt((*c)[i])], c);
        touch(var((*c)[i]));
      }
      if (overwrite != Clause_NULL)
        strengthened_set.add(c);
      else
        added_set.add(c);
    }
  }
  if (learnt) {
    // The second watch goes to a literal of the highest level among the false ones, so the
    // clause is visited again as soon as backtracking frees that literal.
    int best = 1;
    for (int i = 2; i < c->size(); i++)
      if (level[var((*c)[i])] > level[var((*c)[best])]) best = i;
    Lit tmp = (*c)[1];
    (*c)[1] = (*c)[best];
    (*c)[best] = tmp;
    if (c->learnt()) claBumpActivity(c);
  }
  if (watches_ready) {
    pushGrowing(watch_lists[toInt(~(*c)[0])], c);
    pushGrowing(watch_lists[toInt(~(*c)[1])], c);
  }
  if (c->learnt()) {
    learnt_clauses[c->id()] = c;
  } else {
    problem_clauses[c->id()] = c;
    problem_literal_count += c->size();
    for (int i = 0; i < c->size(); i++) occurrence_counts[toInt((*c)[i])]++;
  }
  return c;
}

void Solver::addUnit(Lit p) {
  unit_buffer[0] = p;
  addClause(unit_buffer);
}

// Records are gathered in record_buffer and written in large pieces: the reader flushes
// them first (flushRecords).
void Solver::writeRecord(Clause c) {
  int n = c->size();
  record_buffer.push(n);
  for (int i = 0; i < n; i++) record_buffer.push(toInt((*c)[i]));
  if (record_buffer.size() >= 1 << 12) flushRecords();
}

void Solver::flushRecords() {
  size_t n = (size_t)record_buffer.size();
  if ((n > 0 && fwrite(record_buffer.begin(), sizeof(int), n, elim_file) != n) || fflush(elim_file) != 0)
    file_error("Could not write the eliminated-clause file", elim_file_name ? elim_file_name : "(named file)");
  record_buffer.clear();
}

void Solver::unlinkClause(Clause c, Var eliminated_var) { unlink(c, eliminated_var, false); }

void Solver::unlink(Clause c, Var eliminated_var, bool in_place) {
  assert(!c->dead());
  if (eliminated_var != var_Undef) writeRecord(c);
  bool cov = covered(c);
  if (in_place) {
    if (cov)
      for (int i = 0; i < c->size(); i++) {
        removeEntry(occurrence_lists[toInt((*c)[i])], c);
        touch(var((*c)[i]));
      }
    if (watches_ready) {
      removeEntry(watch_lists[toInt(~(*c)[0])], c);
      removeEntry(watch_lists[toInt(~(*c)[1])], c);
    }
  } else {
    c->setDead();
    if (cov)
      for (int i = 0; i < c->size(); i++) {
        int l = toInt((*c)[i]);
        // A list held outside (taken over by top-level propagation or elimination) no
        // longer holds the clause.
        if (!list_taken[l]) {
          occurrence_dead[l]++;
          markDirty(l);
        }
        touch(var((*c)[i]));
      }
    if (watches_ready) {
      markDirty(toInt(~(*c)[0]));
      markDirty(toInt(~(*c)[1]));
    }
  }
  if (c->learnt()) {
    learnt_clauses[c->id()] = Clause_NULL;
  } else {
    problem_clauses[c->id()] = Clause_NULL;
    problem_literal_count -= c->size();
    for (int i = 0; i < c->size(); i++) occurrence_counts[toInt((*c)[i])]--;
  }
  for (int i = 0; i < live_vectors.size(); i++) {
    vec<Clause>& v = *live_vectors[i];
    for (int k = 0; k < v.size(); k++)
      if (v[k] == c) v[k] = Clause_NULL;
  }
  for (int i = 0; i < live_sets.size(); i++) live_sets[i]->exclude(c);
  if (cov) {
    strengthened_set.exclude(c);
    added_set.exclude(c);
  }
}

void Solver::removeClause(Clause c) {
  if (!consistent) return;
  unlinkClause(c);
  if (c->learnt())
    free_learnt_ids.push(c->id());
  else
    free_problem_ids.push(c->id());
  releaseMemory(c);
}

void Solver::strengthenClause(Clause c, Lit p) {
  // After a contradiction the database stays as it was found.
  if (!consistent) return;
  vec<Lit>& kept = strengthen_buffer;
  kept.clear();
  for (int i = 0; i < c->size(); i++) {
    Lit q = (*c)[i];
    if (q == p) continue;
    if (value(q) == l_False && level[var(q)] == 0) continue;
    kept.push(q);
  }
  bool learnt = c->learnt();
  unlinkForRewrite(c);
  addClause(kept, learnt, c);
}

bool Solver::record(const vec<Lit>& ps) {
  Clause c = addClause(ps, true);
  return enqueue(ps[0], c);
}

}  // namespace Simp
}  // namespace pbt
