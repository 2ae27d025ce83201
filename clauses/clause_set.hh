// A set of registry clauses, each at most once, with a default clause type that gives
// every inserted clause its weight. The set holds pointers only: destroying it releases
// no reference; clear_direct does. Iteration follows the hash set (memory addresses);
// sort the members with ClIDLess for a reproducible order.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "clauses/basic_clause.hh"
#include "clauses/cl_registry.hh"

enum ClauseType { CL_HARD = 16, CL_WEIGHT_ONE = 32, CL_DEF_WEIGHT = 48 };

typedef std::unordered_set<BasicClause*, ClPtrHash, ClPtrEqual> ClPtrSet;

class BasicClauseSet {
public:
  typedef ClPtrSet::iterator iterator;
  typedef ClPtrSet::const_iterator const_iterator;

  BasicClauseSet();
  virtual ~BasicClauseSet();

  // Adds c unless it is a member (count + 1, weight by def_cltype); in every case
  // max_var takes c's largest variable into account. Returns c.
  BasicClause* insert_clause(BasicClause* c);

  // Find-or-create through the registry, then insert. The vector form normalises the
  // caller's vector in place.
  BasicClause* create_clause(LitVector& lits);
  // The same for literals already normalised, as a solver wrapper hands them on.
  BasicClause* create_normalised_clause(const LitVector& lits);
  BasicClause* create_clause(LINT n, const LINT* lits);
  BasicClause* create_unit_clause(LINT a);
  BasicClause* create_binary_clause(LINT a, LINT b);
  BasicClause* create_ternary_clause(LINT a, LINT b, LINT c);

  // Gives c its weight by def_cltype and counts it.
  void set_def_cltype(BasicClause* c);
  // weight = min(top_weight, w); counts it as hard, weight one or other weight.
  void set_cl_weight(BasicClause* c, LINT w);
  void set_cl_hard(BasicClause* c) { set_cl_weight(c, top_weight); }

  // Releases every member (a clause whose count reaches 0 is deleted) and empties the
  // set; the counters and max_var keep their values.
  void clear_direct();

  bool is_member(BasicClause* c) const { return clauses.count(c) != 0; }
  std::size_t size() const { return clauses.size(); }
  bool empty() const { return clauses.empty(); }
  iterator begin() { return clauses.begin(); }
  iterator end() { return clauses.end(); }
  const_iterator begin() const { return clauses.begin(); }
  const_iterator end() const { return clauses.end(); }
  // The members in creation order (ClIDLess).
  std::vector<BasicClause*> sorted_by_id() const;

  void set_top_weight(LINT w) { top_weight = w; }
  LINT get_top_weight() const { return top_weight; }
  void set_def_clause_type(int t) { def_cltype = t; }
  int get_def_clause_type() const { return def_cltype; }
  void set_def_weight(LINT w) { def_weight = w; }
  LINT get_def_weight() const { return def_weight; }
  uint64_t get_max_var() const { return max_var; }

  BasicClauseSet(const BasicClauseSet&) = delete;
  BasicClauseSet& operator=(const BasicClauseSet&) = delete;

  ClauseRegistry* registry;
  ClPtrSet clauses;
  LINT top_weight;        // the weight that marks a clause hard: 2^63 - 1
  char top_weight_set;    // set by a builder that assigns top_weight; nothing reads it
  int def_cltype;         // CL_HARD unless a builder changes it
  LINT def_weight;        // weight that CL_DEF_WEIGHT gives (capped by top_weight)
  uint64_t n_hard;        // clauses given top_weight
  uint64_t n_weight_one;  // clauses given weight 1
  uint64_t n_other_weight;
  uint64_t n_total;       // all clauses given a weight
  uint64_t max_var;       // largest variable of an inserted clause
};
