#include "clauses/cl_registry.hh"

#include <cassert>

// Created before main. A set constructed by another file's static initialiser before
// this line runs would find a null pointer, so the set constructor creates the registry
// on demand and this initialiser then keeps the one already made.
static ClauseRegistry* make_registry() {
  return ClauseRegistry::clreg_instance != nullptr ? ClauseRegistry::clreg_instance
                                                   : new ClauseRegistry();
}
ClauseRegistry* ClauseRegistry::clreg_instance = make_registry();

ClauseRegistry::ClauseRegistry() : content_map(100), ref_counts(100) {}

ClauseRegistry::~ClauseRegistry() {}

BasicClause* ClauseRegistry::create_clause(LINT n, const LINT* lits) {
  scratch.assign(lits, lits + n);
  return create_clause(scratch);
}

BasicClause* ClauseRegistry::create_clause(LitVector& lits) {
  normalise_clause(lits);
  return find_or_create(lits);
}

BasicClause* ClauseRegistry::find_or_create(const LitVector& normalised) {
  assert(is_normalised(normalised));
  auto it = content_map.find(&normalised);
  if (it != content_map.end()) return it->second;
  BasicClause* c = new BasicClause(normalised);
  register_clause(c);
  return c;
}

void ClauseRegistry::register_clause(BasicClause* c) {
  // The key is the clause's own vector, which lives exactly as long as the entry.
  content_map.emplace(&c->lits, c);
  ref_counts.emplace(c, 0);
}

void ClauseRegistry::incr_cl_refs(BasicClause* c) { ++ref_counts[c]; }

bool ClauseRegistry::release_clause(BasicClause* c) {
  auto rit = ref_counts.find(c);
  if (rit == ref_counts.end()) return false;
  if (--rit->second > 0) return false;
  // Drop both entries before deleting: the count entry is keyed by the address, which
  // a later clause may reuse, and the content key points into the clause itself.
  ref_counts.erase(rit);
  auto cit = content_map.find(&c->lits);
  if (cit != content_map.end() && cit->second == c) content_map.erase(cit);
  delete c;
  return true;
}

BasicClause* ClauseRegistry::lookup(const LitVector& lits) const {
  auto it = content_map.find(&lits);
  return it == content_map.end() ? nullptr : it->second;
}

LINT ClauseRegistry::get_cl_refs(const BasicClause* c) const {
  auto it = ref_counts.find(c);
  return it == ref_counts.end() ? -1 : it->second;
}
