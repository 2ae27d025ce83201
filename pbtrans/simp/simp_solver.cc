/*
 * Provides the groundwork that search and simplification stand on: option defaults, fatal exits,
 * clause layout, clause sets, the decision heap, temporary files, and the set-up and teardown of a
 * solver. A solver opens its eliminated-clause file through the temporary-file registry, or under
 * a given name, and the destructor treats the two cases differently. Variables are then added one
 * at a time, which extends the parallel arrays before the decision order learns of the new
 * variable. Occurrence lists and watches can both be rebuilt from the problem clauses.
 */
#include "pbtrans/simp/simp_solver.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/run_control.hh"

namespace pbt {
namespace Simp {

bool opt_var_elim = true;
bool opt_0sub = true;
bool opt_1sub = true;
// Lets search and simplifyDB repeat the subsumption pass after new top-level assignments. The
// first pass in solve does not depend on it.
bool opt_repeated_sub = false;
bool opt_def_elim = true;
bool opt_unit_def = true;
bool opt_hyper1_res = true;
bool opt_pure_literal = false;
bool opt_asym_branch = false;
bool opt_keep_all = false;
bool opt_no_random = false;
bool opt_pre_sat = false;
bool opt_niver = false;
// Takes precedence over opt_confl_1sub: analyze looks at that one only when this is off.
bool opt_confl_ksub = false;
bool opt_confl_1sub = true;
const char* output_file = nullptr;
const char* varmap_file = nullptr;

void internal_error(const char* what) {
  fprintf(stderr, "INTERNAL ERROR! %s\n", what);
  fflush(stderr);
  // abort() runs no exit handlers: the temporary files would outlive the process.
  removeTmpFilesAtSignal();
  abort();
}

// Reports errno, so nothing that may change it should run between the failing call and this one.
void file_error(const char* what, const char* name) {
  fprintf(stderr, "ERROR! %s: %s (%s)\n", what, name, strerror(errno));
  end_run(1);
}

char name(lbool v) {
  if (v == l_True) return '1';
  if (v == l_False) return '0';
  if (v == l_Undef) return '?';
  return '!';
}

//=================================================================================================
// Clauses.

size_t Clause_t::bytesFor(int n, bool learnt) {
  // Literals follow the fixed fields directly, and a learnt clause has a float more for its
  // activity. Short clauses are rounded up to sizeof(Clause_t), so the block always covers a whole
  // object.
  size_t bytes = offsetof(Clause_t, body_) + sizeof(Lit) * (size_t)n + (learnt ? sizeof(float) : 0);
  return bytes < sizeof(Clause_t) ? sizeof(Clause_t) : bytes;
}

Clause_t* Clause_t::construct(void* mem, int id, const vec<Lit>& ps, bool learnt) {
  Clause_t* c = static_cast<Clause_t*>(mem);
  c->id_ = id;
  // The size sits above the learnt bit: a learnt clause of 3 literals gives 3 * 2 + 1 = 7.
  c->header_ = ((uint32_t)ps.size() << 1) | (uint32_t)learnt;
  uint64_t sig = 0;
  Lit* out = c->stored();
  for (int i = 0; i < ps.size(); i++) {
    out[i] = ps[i];
    sig |= litBit(ps[i]);
  }
  c->signature_ = sig;
  if (learnt) c->activity() = 0;
  return c;
}

Clause_t* Clause_t::newTemporary() {
  Clause_t* c = static_cast<Clause_t*>(xmalloc(sizeof(Clause_t)));
  c->id_ = -1;
  c->header_ = 0;
  c->signature_ = 0;
  // A temporary clause keeps a vec in the space where others store their literals. The block is
  // raw memory, so the vec is constructed here and destroyed by hand in deleteTemporary.
  new (c->body_) vec<Lit>();
  return c;
}

void Clause_t::deleteTemporary(Clause_t* c) {
  assert(c->temporary());
  c->tmp().~vec<Lit>();
  xfree(c);
}

// Computed afresh on each call, since the signature_ field of a temporary clause is just set to 0
// at creation.
uint64_t Clause_t::tmpSignature() const {
  uint64_t sig = 0;
  for (int i = 0; i < size(); i++) sig |= litBit((*this)[i]);
  return sig;
}

//=================================================================================================
// CSet, heap, decision order.

void CSet::add(Clause c) {
  // slot_of maps a clause id to its slot, with -1 for absent, so adding twice changes nothing. Ids
  // must not be negative, which rules out temporary clauses with their id of -1.
  slot_of.growTo(c->id() + 1, -1);
  if (slot_of[c->id()] != -1) return;
  int slot;
  if (free_slots.size() > 0) {
    slot = free_slots.last();
    free_slots.pop();
    members[slot] = c;
  } else {
    slot = members.size();
    members.push(c);
  }
  slot_of[c->id()] = slot;
}

// Leaves a Clause_NULL hole that add fills later. Other members keep their slots, but a walk over
// members has to skip the holes.
void CSet::exclude(Clause c) {
  if (c->id() >= slot_of.size() || slot_of[c->id()] == -1) return;
  int slot = slot_of[c->id()];
  free_slots.push(slot);
  members[slot] = Clause_NULL;
  slot_of[c->id()] = -1;
}

// Resets only the entries of current members, not the whole id table. It reads their ids, so the
// clauses must not have been freed yet.
void CSet::clear() {
  for (int i = 0; i < members.size(); i++)
    if (members[i] != Clause_NULL) slot_of[members[i]->id()] = -1;
  members.clear();
  free_slots.clear();
}

// v is held aside while its parents move down, and is stored once at the end. The root is at 1, so
// the parent of i is i / 2, and position 0 is free to mean "not in the heap".
void Heap::percolateUp(int i) {
  Var v = elements[i];
  while (i > 1 && before(v, elements[i / 2])) {
    elements[i] = elements[i / 2];
    positions[elements[i]] = i;
    i /= 2;
  }
  elements[i] = v;
  positions[v] = i;
}

void Heap::percolateDown(int i) {
  Var v = elements[i];
  int n = elements.size();
  for (;;) {
    int child = 2 * i;
    if (child >= n) break;
    // Picks the child that comes first in the order; moving up the other would break the heap
    // between the two.
    if (child + 1 < n && before(elements[child + 1], elements[child])) child++;
    if (!before(elements[child], v)) break;
    elements[i] = elements[child];
    positions[elements[i]] = i;
    i = child;
  }
  elements[i] = v;
  positions[v] = i;
}

void Heap::insert(Var v) {
  positions.growTo(v + 1, 0);
  assert(positions[v] == 0);
  elements.push(v);
  percolateUp(elements.size() - 1);
}

// Needs a heap that is not empty. The last element refills the root, except when the removed one
// was the only one: then nothing is left to sift.
Var Heap::removeMax() {
  Var top = elements[1];
  positions[top] = 0;
  Var last = elements.last();
  elements.pop();
  if (elements.size() > 1) {
    elements[1] = last;
    positions[last] = 1;
    percolateDown(1);
  }
  return top;
}

// Expects the variable's assignment to be in place already, since its number is taken from the
// size of that vector.
void VarOrder::newVar(bool decision_var) {
  int n = assignment.size();
  decision_flags.growTo(n, (char)decision_var);
  heap.positions.growTo(n, 0);
  if (decision_var) heap.insert(n - 1);
}

Lit VarOrder::select(double random_var_freq, const vec<char>& preferred_polarity) {
  Var next = var_Undef;
  if (random_var_freq > drand(random_seed) && assignment.size() > 0) {
    // A variable picked here stays in the heap. That does no harm: the loop below discards
    // assigned variables as it meets them, and cancel reports unbound ones through undo.
    Var v = (Var)(drand(random_seed) * assignment.size());
    if (assignment[v] == l_Undef) next = v;
  }
  while (next == var_Undef) {
    if (heap.empty()) return lit_Undef;
    Var v = heap.removeMax();
    if (assignment[v] == l_Undef) next = v;
  }
  // The literal is negative unless the preferred polarity is l_True, so a new variable, whose
  // preference is l_Undef, is first tried as false.
  return Lit(next, preferred_polarity[next] != (char)l_True.toInt());
}

//=================================================================================================
// Temporary-file registry. The finalizer is defined after the two vectors, so it runs first
// at process end, while both still hold their entries.

namespace {
// Parallel vectors: entry i of one belongs to entry i of the other.
vec<FILE*> tmp_fps;
vec<char*> tmp_files;
Finalizer_TmpFiles Finalizer_TmpFiles_instance;
}  // namespace

FILE* createTmpFile(const char* prefix, const char* mode, char*& name_out) {
  size_t len = strlen(prefix);
  // Room for the six characters that mkstemp replaces and the final zero.
  char* name = (char*)xmalloc(len + 7);
  memcpy(name, prefix, len);
  memcpy(name + len, "XXXXXX", 7);
  // mkstemp opens with O_CREAT | O_EXCL, so the name is never one that already existed.
  mode_t old_mask = umask(077);
  int fd = mkstemp(name);
  umask(old_mask);
  if (fd < 0) {
    fprintf(stderr, "ERROR! Could not create temporary file with prefix: %s\n", prefix);
    xfree(name);
    end_run(1);
  }
  // Registered before anything else can fail, so every exit path removes it.
  tmp_files.push(name);
  FILE* fp = fdopen(fd, mode);
  if (fp == nullptr) {
    int err = errno;
    close(fd);
    unlink(name);
    // The name has no stream to go with it, so it is taken out before file_error ends the run;
    // cleanup would otherwise find the two vectors out of step.
    tmp_files.pop();
    errno = err;
    file_error("Could not open temporary file", name);
  }
  tmp_fps.push(fp);
  name_out = name;
  return fp;
}

void deleteTmpFile(const char* name_in, bool exact) {
  // The name may be one of the registered strings, which are freed below.
  char* name = strdup(name_in);
  if (name == nullptr) out_of_memory();
  size_t len = strlen(name);
  // Without exact, a name matches if it is the prefix plus six characters, as createTmpFile builds
  // it. The last entry fills the gap, so i stays put to test it next.
  for (int i = 0; i < tmp_files.size();) {
    const char* entry = tmp_files[i];
    bool match = exact ? strcmp(entry, name) == 0
                       : strncmp(entry, name, len) == 0 && strlen(entry) == len + 6;
    if (!match) {
      i++;
      continue;
    }
    fclose(tmp_fps[i]);
    unlink(tmp_files[i]);
    xfree(tmp_files[i]);
    tmp_fps[i] = tmp_fps.last();
    tmp_files[i] = tmp_files.last();
    tmp_fps.pop();
    tmp_files.pop();
  }
  xfree(name);
}

void deleteTmpFiles() {
  for (int i = 0; i < tmp_files.size(); i++) {
    fclose(tmp_fps[i]);
    unlink(tmp_files[i]);
    xfree(tmp_files[i]);
  }
  tmp_fps.clear();
  tmp_files.clear();
}

int tmpFileCount() { return tmp_files.size(); }
const char* tmpFileName(int i) { return tmp_files[i]; }

// Only unlinks, which POSIX allows in a signal handler. Closing streams or freeing memory is not
// allowed there, so the registry stays as it is.
void removeTmpFilesAtSignal() {
  for (int i = 0; i < tmp_files.size(); i++) unlink(tmp_files[i]);
}

void Solver::createTmpFiles(const char* name) {
  if (name != nullptr) {
    elim_file = fopen(name, "w+b");
    if (elim_file == nullptr) file_error("Could not open the eliminated-clause file", name);
    // A null name marks the file as the caller's, which the destructor checks to decide between
    // keeping and deleting it.
    elim_file_name = nullptr;
  } else {
    elim_file = createTmpFile("/tmp/tmp_elims__", "w+b", elim_file_name);
  }
}

//=================================================================================================
// Construction and variables.

Solver::Solver(OccurMode mode, const char* elim_name)
    : var_order(assignment, var_activity), occurrence_mode(mode) {
  unit_buffer.push(lit_Undef);
  createTmpFiles(elim_name);
  // There are no clauses yet, so there is nothing for setupWatches to attach.
  watches_ready = true;
}

Solver::~Solver() {
  // Pooled blocks go with the pool.
  for (int i = 0; i < problem_clauses.size(); i++)
    if (problem_clauses[i] != Clause_NULL && problem_clauses[i]->fromMalloc()) xfree(problem_clauses[i]);
  for (int i = 0; i < learnt_clauses.size(); i++)
    if (learnt_clauses[i] != Clause_NULL && learnt_clauses[i]->fromMalloc()) xfree(learnt_clauses[i]);
  // A clause may be in only one of the three vectors, or it would be freed twice.
  for (int i = 0; i < garbage.size(); i++)
    if (garbage[i]->fromMalloc()) xfree(garbage[i]);
  for (Clause t : {subsume1_clause, def_clause, findDef_clause})
    if (t != Clause_NULL) Clause_t::deleteTemporary(t);
  if (elim_file_name != nullptr) {
    // The exact name matters: extendModel runs a second solver whose file has the same prefix and
    // must be deleted without touching the first.
    deleteTmpFile(elim_file_name, true);
  } else if (elim_file != nullptr) {
    // A named file is kept: it gets every record.
    flushRecords();
    fclose(elim_file);
  }
}

Var Solver::newVar(bool decision_var) {
  Var v = nVars();
  // Arrays indexed by literal get two entries per variable, those indexed by variable get one.
  watch_lists.push();
  watch_lists.push();
  occurrence_lists.push();
  occurrence_lists.push();
  occurrence_counts.push(0);
  occurrence_counts.push(0);
  for (int k = 0; k < 2; k++) {
    occurrence_dead.push(0);
    lists_dirty.push(0);
    list_taken.push(0);
  }
  reason.push(Clause_NULL);
  assignment.push(l_Undef);
  level.push(-1);
  var_activity.push(0.0);
  preferred_polarity.push((char)l_Undef.toInt());
  // Comes after the pushes to assignment and var_activity, which the decision order reads through
  // references.
  var_order.newVar(decision_var);
  lit_marks.push(0);
  lit_marks.push(0);
  // A new variable starts as touched, with the flag and the list entry set together.
  touched_vars.push(1);
  touched_list.push(v);
  eliminated_vars.push(0);
  frozen.push(0);
  trail.grow(nVars());
  return v;
}

void Solver::reserveVars(int n) {
  if (n > (INT32_MAX - 1) / 2) out_of_memory();  // 2 * n literals, and the heap's n + 1 slots
  // Reserves capacity only; the sizes stay in step because newVar alone adds the entries.
  watch_lists.grow(2 * n);
  occurrence_lists.grow(2 * n);
  occurrence_counts.grow(2 * n);
  occurrence_dead.grow(2 * n);
  lists_dirty.grow(2 * n);
  list_taken.grow(2 * n);
  reason.grow(n);
  assignment.grow(n);
  level.grow(n);
  var_activity.grow(n);
  preferred_polarity.grow(n);
  var_order.decision_flags.grow(n);
  var_order.heap.positions.grow(n);
  var_order.heap.elements.grow(n + 1);
  lit_marks.grow(2 * n);
  touched_vars.grow(n);
  touched_list.grow(n);
  eliminated_vars.grow(n);
  frozen.grow(n);
  trail.grow(n);
}

int Solver::nEliminated() const {
  int n = 0;
  for (int i = 0; i < eliminated_vars.size(); i++) n += eliminated_vars[i];
  return n;
}

void Solver::setOccurMode(OccurMode mode) {
  occurrence_mode = mode;
  // The lists are emptied or rebuilt below, so no dead entries remain to be counted.
  for (int i = 0; i < occurrence_dead.size(); i++) occurrence_dead[i] = 0;
  if (mode == occ_Disabled) {
    for (int i = 0; i < occurrence_lists.size(); i++) occurrence_lists[i].clear(true);
    return;
  }
  for (int i = 0; i < occurrence_lists.size(); i++) {
    occurrence_lists[i].clear(true);
    // The counts are still there when the lists have been switched off, and give the capacity for
    // refilling them.
    occurrence_lists[i].grow(occurrence_counts[i]);
  }
  for (int i = 0; i < problem_clauses.size(); i++) {
    Clause c = problem_clauses[i];
    if (c == Clause_NULL) continue;
    for (int k = 0; k < c->size(); k++) occurrence_lists[toInt((*c)[k])].push(c);
  }
}

void Solver::setupWatches() {
  if (watches_ready) return;
  for (int i = 0; i < problem_clauses.size(); i++) {
    Clause c = problem_clauses[i];
    if (c == Clause_NULL) continue;
    // Filed under the negation, because propagate looks up the literal that became true. Stored
    // clauses need at least two literals here.
    watch(c, ~(*c)[0]);
    watch(c, ~(*c)[1]);
  }
  watches_ready = true;
}

namespace {
template <class T>
void removeFirst(vec<T>& v, T x) {
  // Shifts the later entries down, so their order is kept. The value has to be present.
  int i = 0;
  while (i < v.size() && v[i] != x) i++;
  assert(i < v.size());
  for (; i < v.size() - 1; i++) v[i] = v[i + 1];
  v.pop();
}
}  // namespace

void Solver::unregisterIteration(vec<Clause>& v) { removeFirst(live_vectors, &v); }
void Solver::unregisterSet(CSet& s) { removeFirst(live_sets, &s); }

}  // namespace Simp
}  // namespace pbt
