// One clause of the clause store: its literals, a weight and a process-wide unique id.
// Clause objects are made and deleted only by the registry, which finds them by their
// literal vector, so the literals never change after construction.
#pragma once

#include <cstdint>

#include "clauses/cl_id_manager.hh"
#include "wrapper/literals.hh"

class BasicClause {
public:
  explicit BasicClause(const LitVector& literals)
      : lits(literals), weight(0), id(ClauseIdManager::next_id()) {}
  virtual ~BasicClause() {}

  BasicClause(const BasicClause&) = delete;
  BasicClause& operator=(const BasicClause&) = delete;

  const LitVector& cl_lits() const { return lits; }
  LitVector::const_iterator begin() const { return lits.begin(); }
  LitVector::const_iterator end() const { return lits.end(); }
  std::size_t size() const { return lits.size(); }
  LINT get_weight() const { return weight; }
  void set_weight(LINT w) { weight = w; }
  uint64_t get_id() const { return id; }

  // Normalised (sorted by absolute value, adjacent duplicates removed) when made by
  // the registry; it is the registry's key for this clause.
  const LitVector lits;
  // Set by the clause type of a set that inserts the clause: the object is shared, so
  // the last set that inserts it decides the weight.
  LINT weight;
  const uint64_t id;
};

// Clause order by creation (id): the reproducible order of a set's members.
struct ClIDLess {
  bool operator()(const BasicClause* a, const BasicClause* b) const { return a->id < b->id; }
};
