// Simp::Solver: a CNF simplifier joined to a CDCL search. Clauses live in occurrence
// lists as well as watch lists; subsumption, self-subsuming resolution and variable
// elimination (by equivalences, gate definitions and resolution) shrink the formula before
// the search, and a model of the simplified formula is extended to the eliminated
// variables by solving the clauses that elimination wrote to a temporary file.
#pragma once

#include <cassert>
#include <cstdio>
#include <cstring>

#include "pbtrans/core/pb_types.hh"
#include "pbtrans/core/search_core.hh"

namespace pbt {
namespace Simp {

//=================================================================================================
// Clauses.

// A stored clause (id >= 0) is one block: id, header (size * 2 + learnt), signature, the
// literals, then the activity of a learnt clause. A temporary clause (id == -1) owns a vec
// of literals in place of the literal array; its signature is computed when asked for.
class Clause_t {
  int id_;
  uint32_t header_;
  uint64_t signature_;
  alignas(8) char body_[sizeof(vec<Lit>)];
  // Flags in header_, above every size: a dead clause (see below), and a block that came
  // from malloc rather than from the solver's pool.
  static const uint32_t dead_bit = 0x80000000u;
  static const uint32_t malloc_bit = 0x40000000u;
  static const uint32_t flag_bits = dead_bit | malloc_bit;

  vec<Lit>& tmp() { return *reinterpret_cast<vec<Lit>*>(body_); }
  const vec<Lit>& tmp() const { return *reinterpret_cast<const vec<Lit>*>(body_); }
  uint64_t tmpSignature() const;
  Lit* stored() { return reinterpret_cast<Lit*>(body_); }
  const Lit* stored() const { return reinterpret_cast<const Lit*>(body_); }

public:
  static size_t bytesFor(int n, bool learnt);
  // A stored clause in `mem` (at least bytesFor(ps.size(), learnt) bytes).
  static Clause_t* construct(void* mem, int id, const vec<Lit>& ps, bool learnt);
  static Clause_t* newTemporary();
  static void deleteTemporary(Clause_t* c);

  int id() const { return id_; }
  bool temporary() const { return id_ < 0; }
  static const int max_size = (int)(malloc_bit >> 1) - 1;
  int size() const { return temporary() ? tmp().size() : (int)((header_ & ~flag_bits) >> 1); }
  // A removed clause whose entries may still stand in occurrence and watch lists; its
  // memory stays valid until those lists are cleaned (Solver::collectGarbage).
  bool dead() const { return (header_ & dead_bit) != 0; }
  void setDead() { header_ |= dead_bit; }
  bool fromMalloc() const { return (header_ & malloc_bit) != 0; }
  void setFromMalloc(bool yes) { header_ = yes ? header_ | malloc_bit : header_ & ~malloc_bit; }
  bool learnt() const { return !temporary() && (header_ & 1); }
  Lit* lits() { return temporary() ? tmp().begin() : stored(); }
  const Lit* lits() const { return temporary() ? tmp().begin() : stored(); }
  Lit& operator[](int i) { return lits()[i]; }
  Lit operator[](int i) const { return lits()[i]; }
  uint64_t signature() const { return temporary() ? tmpSignature() : signature_; }
  float& activity() {
    assert(learnt());
    return *reinterpret_cast<float*>(stored() + size());
  }
  // Temporary clauses only.
  void push(Lit p) { tmp().push(p); }
  void clear() { tmp().clear(); }
  void setSize(int n) { tmp().shrink(tmp().size() - n); }
};

typedef Clause_t* Clause;
const Clause Clause_NULL = nullptr;

// Exchanges the buffers of two vectors in constant time (a vec is a pointer and two
// counts, relocatable by plain copying).
template <class T>
void swapVecs(vec<T>& a, vec<T>& b) {
  char tmp[sizeof(vec<T>)];
  memcpy(tmp, (void*)&a, sizeof tmp);
  memcpy((void*)&a, (void*)&b, sizeof tmp);
  memcpy((void*)&b, tmp, sizeof tmp);
}

// Appends to a clause list, doubling its room when full: the lists grow often and long.
inline void pushGrowing(vec<Clause_t*>& v, Clause_t* c) {
  if (v.size() == v.capacity()) v.grow(v.capacity() < 4 ? 4 : 2 * v.capacity());
  v.push(c);
}

inline uint64_t litBit(Lit p) { return (uint64_t)1 << ((unsigned)toInt(p) & 63); }

//=================================================================================================
// Small containers.

// Clause memory: blocks of up to max_bytes come from free lists by size class, carved out
// of large chunks that go back only with the pool; longer ones from malloc. A block may be
// released under a smaller size than it was taken with (a clause rewritten shorter in its
// own memory): it then serves the smaller class.
#if defined(__SANITIZE_ADDRESS__)
#define Z2_SIMP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define Z2_SIMP_SANITIZED 1
#endif
#endif
#ifndef Z2_SIMP_SANITIZED
#define Z2_SIMP_SANITIZED 0
#endif

class ClausePool {
public:
  static const bool sanitized = Z2_SIMP_SANITIZED;
  static const size_t granule = 8;
  static const size_t max_bytes = 512;

  ClausePool() {
    for (size_t i = 0; i <= max_bytes / granule; i++) free_heads[i] = nullptr;
  }
  ~ClausePool() {
    for (int i = 0; i < chunks.size(); i++) xfree(chunks[i]);
  }
  ClausePool(const ClausePool&) = delete;
  ClausePool& operator=(const ClausePool&) = delete;

  // Under AddressSanitizer every clause is its own malloc block, so that a clause read
  // after its release is caught.
  static bool pooled(size_t bytes) { return !sanitized && bytes <= max_bytes; }
  void* alloc(size_t bytes) {
    size_t k = (bytes + granule - 1) / granule;
    if (free_heads[k] != nullptr) {
      void* p = free_heads[k];
      free_heads[k] = *static_cast<void**>(p);
      return p;
    }
    size_t need = k * granule;
    if ((size_t)(chunk_end - chunk_next) < need) {
      chunks.push((char*)xmalloc(chunk_bytes));
      chunk_next = chunks.last();
      chunk_end = chunk_next + chunk_bytes;
    }
    void* p = chunk_next;
    chunk_next += need;
    return p;
  }
  void release(void* p, size_t bytes) {
    size_t k = (bytes + granule - 1) / granule;
    *static_cast<void**>(p) = free_heads[k];
    free_heads[k] = p;
  }

private:
  static const size_t chunk_bytes = 1 << 16;
  void* free_heads[max_bytes / granule + 1];
  vec<char*> chunks;
  char* chunk_next = nullptr;
  char* chunk_end = nullptr;
};

// A set of stored clauses with constant-time add and exclude; excluded members leave null
// entries that later adds reuse.
class CSet {
public:
  vec<int> slot_of;  // by clause id: index in members, -1 when absent
  vec<Clause> members;
  vec<int> free_slots;

  void add(Clause c);
  void exclude(Clause c);
  void clear();
  int size() const { return members.size(); }
  Clause operator[](int i) const { return members[i]; }
};

template <class T>
class Queue {
public:
  vec<T> items;
  int head = 0;
  void push(T x) { items.push(x); }
  T pop() { return items[head++]; }
  bool empty() const { return head == items.size(); }
  void clear() {
    items.clear();
    head = 0;
  }
};

enum OccurMode { occ_Disabled = 0, occ_ProblemOnly = 1, occ_AllClauses = 2 };

// The shared parameters, and whether the search simplifies at the top level.
struct SearchParams : pbt::SearchParams {
  bool simplify = true;
};

//=================================================================================================
// Settings (module-wide).

extern bool opt_var_elim, opt_0sub, opt_1sub, opt_repeated_sub, opt_def_elim, opt_unit_def,
    opt_hyper1_res, opt_pure_literal, opt_asym_branch, opt_keep_all, opt_no_random, opt_pre_sat,
    opt_niver, opt_confl_ksub, opt_confl_1sub;
extern const char* output_file;
extern const char* varmap_file;

//=================================================================================================
// Temporary files: every file created here is registered and removed when its owner lets
// it go, at the end of the process, or by removeTmpFilesAtSignal.

// A new file named prefix + six random characters, created exclusively with owner-only
// permissions, opened with `mode`; `name_out` is the registered name (owned by the registry).
FILE* createTmpFile(const char* prefix, const char* mode, char*& name_out);
void deleteTmpFile(const char* name, bool exact);
void deleteTmpFiles();
int tmpFileCount();
const char* tmpFileName(int i);
// Only unlink(2) of the registered names: safe inside a signal handler that then _exits,
// and what an abort leaves to do.
void removeTmpFilesAtSignal();

class Finalizer_TmpFiles {
public:
  ~Finalizer_TmpFiles() { deleteTmpFiles(); }
};

// CNF as 32-bit words: a 16-byte header, then chunks of clauses (see the .cc).
class BcnfWriter {
  FILE* out;
  const char* name;
  int var_count = 0;
  int clause_count = 0;
  int chunk_used = 1;
  int* chunk;
  void writeWords(const int* words, size_t n);
  void writeChunk();

public:
  static const int chunk_words = 1048576;
  explicit BcnfWriter(const char* name);
  ~BcnfWriter();
  BcnfWriter(const BcnfWriter&) = delete;
  BcnfWriter& operator=(const BcnfWriter&) = delete;
  void addClause(const vec<Lit>& ps);
};

//=================================================================================================

struct SolverStats {
  int64_t search_count = 0, decision_count = 0, propagation_count = 0, inspection_count = 0,
          conflict_count = 0, reduce_count = 0;
  double progress_estimate = 0;
  int simplified_clauses = -1;  // live problem clauses at the end of the last simplification
};

// The assignment, the activities and the decision order are the shared SearchCore's.
class Solver : public SearchCore {
public:
  bool consistent = true;
  vec<Clause> problem_clauses;  // by id; null = free id
  vec<int> free_problem_ids;
  vec<Clause> learnt_clauses;
  vec<int> free_learnt_ids;
  int problem_literal_count = 0;

  FILE* elim_file = nullptr;
  char* elim_file_name = nullptr;  // registered temporary file, or null

  vec<vec<Clause>*> live_vectors;
  vec<CSet*> live_sets;

  vec<vec<Clause>> watch_lists;  // list of p: clauses watching ~p
  bool watches_ready = false;
  vec<vec<Clause>> occurrence_lists;
  OccurMode occurrence_mode;
  vec<int> occurrence_counts;

  // Removal is lazy: a removed clause is marked dead and left in the occurrence lists of
  // its literals and in its two watch lists. occurrence_dead counts such entries per
  // literal, and occurs() drops them (keeping the order of the others) before a list is
  // read, so every reader sees the lists an in-place removal would have left. The search
  // skips dead watches. A dead clause's memory waits in `garbage` until collectGarbage()
  // has cleaned every list that may still hold it.
  vec<int> occurrence_dead;
  vec<char> lists_dirty;  // per literal: its occurrence or watch list may hold dead entries
  vec<int> dirty_lits;
  vec<char> list_taken;  // per literal: its occurrence list is held outside the solver now
  vec<Clause> garbage;
  int64_t garbage_literals = 0;

  Queue<Lit> propagation_queue;
  vec<Lit> pending_units;
  vec<Lit> trail;
  vec<int> decision_starts;
  vec<Clause> reason;
  vec<int> level;
  int root_level = 0;
  int last_simplify_trail = -1;

  vec<char> touched_vars;
  vec<int> touched_list;
  CSet strengthened_set;
  CSet added_set;
  vec<char> eliminated_vars;
  vec<char> frozen;  // assumption variables: never eliminated
  int64_t last_cleanup_inspects = 0;
  vec<char> lit_marks;
  vec<Lit> unit_buffer;
  vec<int> record_buffer;  // eliminated-clause records not yet written to elim_file
  vec<Lit> add_buffer;         // addClause's working copy
  vec<Lit> strengthen_buffer;  // strengthenClause's kept literals
  vec<Lit> resolvent_buffer;   // countResolvents' and eliminateByResolution's resolvent
  Clause subsume1_clause = Clause_NULL;  // subsume1's flipped copy, kept between calls
  vec<int> subsume1_first, subsume1_last;  // subsume1's shortest lists around each position
  // Scratch kept between calls (none of their users is re-entered while it works):
  Clause def_clause = Clause_NULL;      // maybeEliminate's definition
  Clause findDef_clause = Clause_NULL;  // findDef's implied literals
  vec<Lit> unit_def_buffer;             // findUnitDef's partners of x
  vec<Lit> substitute_buffer;           // substitute's new clause
  vec<Clause> subsumed_buffer;          // subsume0's subsumed clauses
  ClausePool clause_pool;
  SolverStats stats;
  vec<lbool> model;
  int verbosity = 0;

  Solver(OccurMode mode, const char* elim_file_name);
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  int decisionLevel() const { return decision_starts.size(); }
  int nProblemClauses() const { return problem_clauses.size() - free_problem_ids.size(); }
  int nLearntClauses() const { return learnt_clauses.size() - free_learnt_ids.size(); }
  int nEliminated() const;

  Var newVar(bool decision_var = true);
  // Room for n variables in every per-variable table, so creating them reallocates nothing.
  // More variables than literal codes can tell apart end the run as out of memory, as any
  // table size beyond 32 bits does.
  void reserveVars(int n);
  void setOccurMode(OccurMode mode);
  void setupWatches();
  void registerIteration(vec<Clause>& v) { live_vectors.push(&v); }
  void unregisterIteration(vec<Clause>& v);
  void registerSet(CSet& s) { live_sets.push(&s); }
  void unregisterSet(CSet& s);

  // Occurrence lists as an in-place removal would have left them.
  int occSize(Lit p) const { return occurrence_lists[toInt(p)].size() - occurrence_dead[toInt(p)]; }
  vec<Clause>& occurs(Lit p) {
    if (occurrence_dead[toInt(p)] > 0) cleanOccurs(toInt(p));
    return occurrence_lists[toInt(p)];
  }
  // Frees the dead clauses after cleaning every list that may hold them. Only where no
  // list is being walked by index and no dead clause is still read.
  void collectGarbage();
  void collectGarbageIfLarge() {
    if (garbage_literals > 4096 + problem_literal_count / 2) collectGarbage();
  }

  // Clause database.
  Clause addClause(const vec<Lit>& ps, bool learnt = false, Clause overwrite = Clause_NULL);
  void addUnit(Lit p);
  Clause allocClause(const vec<Lit>& ps, bool learnt, Clause overwrite);
  void deallocClause(Clause c, bool memory_only = false);
  void unlinkClause(Clause c, Var eliminated_var = var_Undef);
  void removeClause(Clause c);
  void strengthenClause(Clause c, Lit p);
  void watch(Clause c, Lit p) { watch_lists[toInt(p)].push(c); }
  bool covered(Clause c) const {
    return occurrence_mode == occ_AllClauses || (occurrence_mode == occ_ProblemOnly && !c->learnt());
  }
  bool record(const vec<Lit>& ps);

  // Subsumption and strengthening.
  void findSubsumed(Clause c, vec<Clause>& out);
  // The clauses other than c that hold every literal of c; sig is c's signature, in_c a
  // literal of c.
  void findSupersets(Clause c, uint64_t sig, Lit in_c, vec<Clause>& out);
  bool isSubsumed(Clause c);
  void subsume0(Clause c, int* counter = nullptr);
  void subsume1(Clause c, int* counter = nullptr);
  void propagateToplevel();
  bool subsumptionPhase();

  // Variable elimination.
  void orderVarsForElim(vec<int>& order);
  Lit findUnitDef(Var x, vec<Clause>& pos, vec<Clause>& neg);
  bool findDef(Lit x, vec<Clause>& pos, vec<Clause>& neg, Clause def);
  int substitute(Lit x, Clause def, vec<Clause>& pos, vec<Clause>& neg, vec<Clause>* out);
  bool maybeEliminate(Var x);

  // Driver.
  void simplifyBySubsumption(bool with_var_elim = true);
  void asymmetricBranching(Lit l);
  void clauseReduction();

  // Search.
  bool enqueue(Lit p, Clause from = Clause_NULL);
  bool assume(Lit p);
  void cancel();
  void cancelUntil(int lvl);
  Clause propagate();
  bool propagateClause(Clause c, Lit p, bool& keep_watch);
  void calcReason(Clause c, Lit p, vec<Lit>& out);
  void analyze(Clause confl, vec<Lit>& out_learnt, int& out_btlevel);
  void claBumpActivity(Clause c);
  void claRescaleActivity();
  double progressEstimate() const;
  void reduceDB();
  void simplifyDB(bool subsume);
  [[noreturn]] void compressDB();  // a diagnostic: prints literal frequencies and ends the run
  lbool search(int nof_conflicts, int nof_learnts, const SearchParams& params);
  bool solve(const vec<Lit>& assumptions);
  bool solve() {
    vec<Lit> none;
    return solve(none);
  }

  // Model extension.
  void extendModel();
  // Writes the buffered records to elim_file (and flushes the stream); a failed write
  // ends the run, since a lost record would make extended models wrong.
  void flushRecords();

  // Formula output.
  void writeSimplified();
  void exportClauses(vec<vec<Lit>>& out) const;  // live problem clauses, in id order

private:
  bool locked(Clause c) const { return reason[var((*c)[0])] == c; }
  void removeSatisfiedLearnts();
  void removeLearntsWithEliminated();
  void touch(Var v) {
    if (!touched_vars[v]) {
      touched_vars[v] = 1;
      touched_list.push(v);
    }
  }
  void cleanOccurs(int lit_index);
  void markDirty(int lit_index) {
    if (!lists_dirty[lit_index]) {
      lists_dirty[lit_index] = 1;
      dirty_lits.push(lit_index);
    }
  }
  // in_place: the clause is about to be rebuilt in its own memory, so its entries go now
  // (order-preserving) instead of being left dead.
  void unlink(Clause c, Var eliminated_var, bool in_place);
  void unlinkForRewrite(Clause c) { unlink(c, var_Undef, true); }
  void releaseMemory(Clause c);
  void freeBlock(Clause c);
  Clause scratchClause(Clause& slot) {
    if (slot == Clause_NULL) slot = Clause_t::newTemporary();
    slot->clear();
    return slot;
  }
  void createTmpFiles(const char* name);
  void writeRecord(Clause c);
  // Moves x's occurrence lists out into the two vectors and unlinks every clause in them,
  // writing each to the eliminated-clause file.
  void takeOccurrences(Var x, vec<Clause>& saved_pos, vec<Clause>& saved_neg);
  void eliminateBySubstitution(Var x, Lit l, Clause def);
  void eliminateByResolution(Var x);
  void markEliminated(Var x) {
    eliminated_vars[x] = 1;
    assignment[x] = l_Error;
  }
  int countResolvents(Var x, int stop_above, int& literals_after);
  void tableRow(double learnt_factor);
  void buildVarMap(vec<int>& map, int& mapped) const;
};

bool satisfied(const Solver& s, Clause c);
bool subset(Clause a, Clause b, vec<char>& marks);
bool merge(Clause a, Clause b, Lit pa, Lit pb, vec<char>& marks, vec<Lit>& out);
char name(lbool v);

// Ends the run after a failure of the simplifier's own bookkeeping.
[[noreturn]] void internal_error(const char* what);
// Ends the run (code 1) after a failed file operation.
[[noreturn]] void file_error(const char* what, const char* name);

}  // namespace Simp
}  // namespace pbt
