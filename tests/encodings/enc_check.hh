// Test helpers for the at-most encodings: a clause set that records every clause request
// in order, MiniSat as the oracle of an encoded constraint, and the input shapes
// (plain, permuted, negated literals) on which every encoding is checked.
#pragma once

#include <gtest/gtest.h>
#include <minisat/core/Solver.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "clauses/clause_set.hh"
#include "wrapper/id_manager.hh"

namespace z2test {

inline std::string text(const LitVector& v) {
  std::ostringstream s;
  s << "(";
  for (std::size_t i = 0; i < v.size(); ++i) s << (i ? ", " : "") << v[i];
  s << ")";
  return s.str();
}

// A clause set for the encodings' templates that forwards to a BasicClauseSet and keeps
// the literals of every request in call order, duplicates included.
struct RecordingSet {
  BasicClauseSet set;
  std::vector<LitVector> calls;

  BasicClause* record(BasicClause* c) {
    calls.push_back(c->lits);
    return c;
  }
  BasicClause* create_clause(LitVector& v) { return record(set.create_clause(v)); }
  BasicClause* create_unit_clause(LINT a) { return record(set.create_unit_clause(a)); }
  BasicClause* create_binary_clause(LINT a, LINT b) { return record(set.create_binary_clause(a, b)); }
  BasicClause* create_ternary_clause(LINT a, LINT b, LINT c) {
    return record(set.create_ternary_clause(a, b, c));
  }
};

inline Minisat::Lit to_lit(LINT l) { return Minisat::mkLit(static_cast<int>(l < 0 ? -l : l), l < 0); }

// MiniSat over the clauses of a set, variables 1 .. top.
class Oracle {
public:
  Oracle(const BasicClauseSet& set, uint64_t top) {
    while (static_cast<uint64_t>(solver.nVars()) <= top) solver.newVar();
    for (const BasicClause* c : set) {
      Minisat::vec<Minisat::Lit> cl;
      for (LINT l : c->lits) cl.push(to_lit(l));
      solver.addClause(cl);
    }
  }
  bool sat(const std::vector<LINT>& assumptions) {
    if (!solver.okay()) return false;
    Minisat::vec<Minisat::Lit> as;
    for (LINT l : assumptions) as.push(to_lit(l));
    return solver.solve(as);
  }
  // After a satisfiable sat(assumptions): is there a second model under the same
  // assumptions that differs on one of `vars`? The blocking clause is guarded by a fresh
  // selector, which is switched off again afterwards.
  bool another_model(const std::vector<LINT>& assumptions, const std::vector<uint64_t>& vars) {
    if (vars.empty()) return false;
    Minisat::vec<Minisat::Lit> block;
    Minisat::Var sel = solver.newVar();
    block.push(Minisat::mkLit(sel, true));
    for (uint64_t v : vars) {
      using Minisat::lbool;  // l_True names it unqualified
      bool t = solver.modelValue(static_cast<Minisat::Var>(v)) == l_True;
      block.push(Minisat::mkLit(static_cast<Minisat::Var>(v), t));
    }
    solver.addClause(block);
    Minisat::vec<Minisat::Lit> as;
    for (LINT l : assumptions) as.push(to_lit(l));
    as.push(Minisat::mkLit(sel));
    bool again = solver.solve(as);
    solver.addClause(Minisat::mkLit(sel, true));
    return again;
  }

private:
  Minisat::Solver solver;
};

// One input shape: the literals handed to an encoding and the allocator's top_id before.
struct InputCase {
  std::string form;
  LitVector lits;
  uint64_t top0;
};

// Plain literals 1..n with top_id n; a permutation of the variables 4..n+3 with a gap
// below a top_id of n+6; the same permutation with every other literal negated.
inline std::vector<InputCase> input_cases(std::size_t n) {
  std::vector<InputCase> cases;
  LitVector plain;
  for (std::size_t i = 0; i < n; ++i) plain.push_back(static_cast<LINT>(i + 1));
  cases.push_back({"plain", plain, n});
  LitVector perm;
  for (std::size_t i = 0; i < n; ++i) perm.push_back(static_cast<LINT>(i + 4));
  std::mt19937 rng(static_cast<unsigned>(1234 + n));
  std::shuffle(perm.begin(), perm.end(), rng);
  cases.push_back({"permuted", perm, n + 6});
  LitVector neg = perm;
  for (std::size_t i = 0; i < n; i += 2) neg[i] = -neg[i];
  cases.push_back({"negated", neg, n + 6});
  return cases;
}

typedef std::function<void(IDManager&, BasicClauseSet&, LitVector&)> Encode;

// What a check expects besides the constraint itself.
struct Expect {
  bool no_ids = false;      // the encoding draws no id
  bool determined = false;  // every allowed assignment has exactly one extension
};

// Encodes `sum of weights[i] over the true in.lits[i] <= k` and checks it against the
// constraint: for every assignment of the input variables the clauses plus the
// assignment are satisfiable exactly when the constraint holds. Also: no literal 0, every
// other variable is fresh (above the old top_id, up to the new one), the inputs are
// unchanged, and what `expect` asks. Returns false after the first failure (reported
// through gtest).
inline bool check_weighted(const std::string& name, const Encode& encode, const InputCase& in,
                           const LitVector& weights, LINT k, Expect expect) {
  std::string where = name + " " + in.form + " weights " + text(weights) + " k=" + std::to_string(k);
  IDManager idm;
  idm.top_id = in.top0;
  BasicClauseSet set;
  LitVector lits = in.lits;
  encode(idm, set, lits);
  bool ok = true;
  if (lits != in.lits) {
    ADD_FAILURE() << where << ": inputs changed to " << text(lits);
    ok = false;
  }
  if (expect.no_ids && idm.top_id != in.top0) {
    ADD_FAILURE() << where << ": drew " << (idm.top_id - in.top0) << " ids in a trivial case";
    ok = false;
  }
  std::set<uint64_t> input_vars, aux_vars;
  for (LINT l : in.lits) input_vars.insert(static_cast<uint64_t>(l < 0 ? -l : l));
  for (const BasicClause* c : set) {
    for (LINT l : c->lits) {
      uint64_t v = static_cast<uint64_t>(l < 0 ? -l : l);
      if (!input_vars.count(v)) aux_vars.insert(v);
      if (l == 0 || (!input_vars.count(v) && (v <= in.top0 || v > idm.top_id))) {
        ADD_FAILURE() << where << ": clause " << text(c->lits) << " has literal " << l
                      << " (fresh range " << in.top0 + 1 << ".." << idm.top_id << ")";
        ok = false;
      }
    }
  }
  if (!ok) {
    set.clear_direct();
    return false;
  }
  std::vector<uint64_t> aux(aux_vars.begin(), aux_vars.end());
  Oracle oracle(set, idm.top_id);
  std::size_t n = in.lits.size();
  std::vector<LINT> assumptions(n);
  for (uint64_t mask = 0; mask < (uint64_t(1) << n) && ok; ++mask) {
    LINT sum = 0, count = 0;
    for (std::size_t i = 0; i < n; ++i) {
      LINT l = in.lits[i];
      LINT var = l < 0 ? -l : l;
      bool var_true = (mask >> i) & 1;
      assumptions[i] = var_true ? var : -var;
      if (var_true == (l > 0)) {
        sum += weights[i];
        ++count;
      }
    }
    bool expected = sum <= k;
    if (oracle.sat(assumptions) != expected) {
      ADD_FAILURE() << where << ": assignment " << text(assumptions) << " with " << count
                    << " true literals of weight " << sum << " is "
                    << (expected ? "refused" : "accepted");
      ok = false;
    } else if (expected && expect.determined && oracle.another_model(assumptions, aux)) {
      ADD_FAILURE() << where << ": assignment " << text(assumptions)
                    << " has two extensions to the auxiliary variables";
      ok = false;
    }
  }
  // Keep the registry small across the many cases.
  set.clear_direct();
  return ok;
}

// At most k of in.lits: the weighted check with every weight 1.
inline bool check_atmost(const std::string& name, const Encode& encode, const InputCase& in,
                         LINT k, bool no_ids, bool determined = false) {
  LitVector ones(in.lits.size(), 1);
  Expect expect;
  expect.no_ids = no_ids;
  expect.determined = determined;
  return check_weighted(name + " n=" + std::to_string(in.lits.size()), encode, in, ones, k, expect);
}

}  // namespace z2test
