// The process-wide clause registry: hash-conses clauses on their normalised literal
// vector, so equal clauses are one shared object, and counts how many clause-set
// insertions hold each one. A clause leaves the registry only when a release brings its
// count to 0; created-but-never-inserted clauses live until the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "clauses/basic_clause.hh"
#include "wrapper/literals.hh"

// h = (h << 3) ^ |lit| over the literals, in unsigned 64-bit arithmetic.
struct LitVectHash {
  std::size_t operator()(const LitVector* v) const {
    uint64_t h = 0;
    for (LINT l : *v) h = (h << 3) ^ var_of(l);
    return static_cast<std::size_t>(h);
  }
};

struct LitVectEqual {
  bool operator()(const LitVector* a, const LitVector* b) const { return *a == *b; }
};

struct ClPtrHash {
  std::size_t operator()(const BasicClause* c) const { return reinterpret_cast<std::size_t>(c); }
};

struct ClPtrEqual {
  bool operator()(const BasicClause* a, const BasicClause* b) const { return a == b; }
};

class ClauseRegistry {
public:
  // The only registry, created by static initialisation before main and never destroyed.
  static ClauseRegistry* clreg_instance;

  ClauseRegistry();
  virtual ~ClauseRegistry();

  // Copies the n literals at lits, normalises the copy and returns the registered
  // clause with those literals, creating and registering it (count 0) when new.
  BasicClause* create_clause(LINT n, const LINT* lits);
  // The same, but normalises the caller's vector in place (it is sorted and may shrink).
  BasicClause* create_clause(LitVector& lits);
  // The same for literals already normalised (normalise_clause), taken as they are.
  BasicClause* find_or_create(const LitVector& normalised);

  // Adds c under its literals unless an equal vector is registered, and a count entry
  // of 0 unless c has one.
  void register_clause(BasicClause* c);
  // Adds 1 to c's count; c must be registered.
  void incr_cl_refs(BasicClause* c);
  // Subtracts 1 from c's count; at 0 the clause leaves the registry (both maps) and
  // is deleted. Returns true when c was deleted.
  bool release_clause(BasicClause* c);

  // Inspection.
  // The registered clause with these (already normalised) literals, or null.
  BasicClause* lookup(const LitVector& lits) const;
  // c's reference count, or -1 when c has no count entry.
  LINT get_cl_refs(const BasicClause* c) const;
  std::size_t num_clauses() const { return content_map.size(); }
  std::size_t num_ref_entries() const { return ref_counts.size(); }

  ClauseRegistry(const ClauseRegistry&) = delete;
  ClauseRegistry& operator=(const ClauseRegistry&) = delete;

protected:
  std::unordered_map<const LitVector*, BasicClause*, LitVectHash, LitVectEqual> content_map;
  std::unordered_map<const BasicClause*, LINT, ClPtrHash, ClPtrEqual> ref_counts;
  // Reused by the pointer form of create_clause, so a lookup of an existing clause
  // allocates nothing (the registry is used by the main thread only).
  LitVector scratch;
};
