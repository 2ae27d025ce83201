#include "clauses/clause_set.hh"

#include <algorithm>
#include <limits>
#include <utility>

static ClauseRegistry* the_registry() {
  if (ClauseRegistry::clreg_instance == nullptr) ClauseRegistry::clreg_instance = new ClauseRegistry();
  return ClauseRegistry::clreg_instance;
}

BasicClauseSet::BasicClauseSet()
    : registry(the_registry()),
      clauses(100),
      top_weight(std::numeric_limits<LINT>::max()),
      top_weight_set(0),
      def_cltype(CL_HARD),
      def_weight(std::numeric_limits<LINT>::max()),
      n_hard(0),
      n_weight_one(0),
      n_other_weight(0),
      n_total(0),
      max_var(0) {}

BasicClauseSet::~BasicClauseSet() {}

BasicClause* BasicClauseSet::insert_clause(BasicClause* c) {
  if (clauses.insert(c).second) {
    registry->incr_cl_refs(c);
    set_def_cltype(c);
  }
  if (!c->lits.empty()) {
    const uint64_t var = var_of(c->lits.back());
    if (var > max_var) max_var = var;
  }
  return c;
}

BasicClause* BasicClauseSet::create_clause(LitVector& lits) {
  return insert_clause(registry->create_clause(lits));
}

BasicClause* BasicClauseSet::create_normalised_clause(const LitVector& lits) {
  return insert_clause(registry->find_or_create(lits));
}

BasicClause* BasicClauseSet::create_clause(LINT n, const LINT* lits) {
  return insert_clause(registry->create_clause(n, lits));
}

BasicClause* BasicClauseSet::create_unit_clause(LINT a) { return create_clause(1, &a); }

BasicClause* BasicClauseSet::create_binary_clause(LINT a, LINT b) {
  const LINT v[2] = {a, b};
  return create_clause(2, v);
}

BasicClause* BasicClauseSet::create_ternary_clause(LINT a, LINT b, LINT c) {
  const LINT v[3] = {a, b, c};
  return create_clause(3, v);
}

void BasicClauseSet::set_def_cltype(BasicClause* c) {
  switch (def_cltype) {
    case CL_HARD: set_cl_hard(c); break;
    case CL_WEIGHT_ONE: set_cl_weight(c, 1); break;
    case CL_DEF_WEIGHT: set_cl_weight(c, def_weight); break;
    default: break;  // an unknown type gives no weight and counts nothing
  }
}

void BasicClauseSet::set_cl_weight(BasicClause* c, LINT w) {
  c->weight = std::min(top_weight, w);
  if (w == top_weight) ++n_hard;
  else if (w == 1) ++n_weight_one;
  else ++n_other_weight;
  ++n_total;
}

void BasicClauseSet::clear_direct() {
  for (BasicClause* c : clauses) registry->release_clause(c);
  clauses.clear();
}

// Ids are handed out one after the other, so a set's ids mostly fill the range between its
// least and greatest: each member then goes straight to its slot, where a comparison sort
// of millions of pointers would fetch each clause again and again. The set and its clauses
// lie scattered in memory, so they are walked once, taking each id along.
std::vector<BasicClause*> BasicClauseSet::sorted_by_id() const {
  std::vector<BasicClause*> v;
  if (clauses.empty()) return v;
  std::vector<std::pair<uint64_t, BasicClause*>> members;
  members.reserve(clauses.size());
  uint64_t low = std::numeric_limits<uint64_t>::max(), high = 0;
  for (BasicClause* c : clauses) {
    members.emplace_back(c->get_id(), c);
    low = std::min(low, members.back().first);
    high = std::max(high, members.back().first);
  }
  v.reserve(clauses.size());
  const uint64_t span = high - low;
  if (span / 4 >= clauses.size()) {
    std::sort(members.begin(), members.end());
    for (const auto& m : members) v.push_back(m.second);
    return v;
  }
  std::vector<BasicClause*> slots(span + 1, nullptr);
  for (const auto& m : members) slots[m.first - low] = m.second;
  for (BasicClause* c : slots)
    if (c != nullptr) v.push_back(c);
  return v;
}
