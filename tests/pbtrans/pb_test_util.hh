// Reading the translator's clause database back as clauses over 1-based signed literals
// (variable v is v + 1), for comparison and for the SAT oracle.
#pragma once

#include <algorithm>
#include <vector>

#include "pbtrans/pb_sat.hh"
#include "wrapper/solver_wrapper.hh"

inline LINT dimacs(pbt::Lit p) { return pbt::sign(p) ? -(LINT)(pbt::var(p) + 1) : (LINT)(pbt::var(p) + 1); }

struct DbContents {
  std::vector<LINT> units;          // top-level assignments, in variable order
  std::vector<LitVector> clauses;   // problem clauses, in store order
  bool consistent;

  // Units as one-literal clauses, then the clauses; the empty clause when inconsistent.
  std::vector<LitVector> all() const {
    std::vector<LitVector> out;
    for (LINT u : units) out.push_back({u});
    for (const LitVector& c : clauses) out.push_back(c);
    if (!consistent) out.push_back({});
    return out;
  }
};

inline DbContents read_db(pbt::Cdcl::Solver& db, bool simplify = true) {
  if (simplify) db.simplifyDB();
  pbt::vec<pbt::Clause*> cs;
  pbt::vec<pbt::Lit> us;
  db.exportClauses(cs, us);
  DbContents out;
  out.consistent = db.consistent;
  for (int i = 0; i < us.size(); i++) out.units.push_back(dimacs(us[i]));
  for (int i = 0; i < cs.size(); i++) {
    LitVector c;
    for (int k = 0; k < cs[i]->size(); k++) c.push_back(dimacs((*cs[i])[k]));
    out.clauses.push_back(c);
  }
  return out;
}

// A clause list as a sorted list of sorted clauses: the comparison ignores order.
inline std::vector<LitVector> canonical(std::vector<LitVector> cs) {
  for (LitVector& c : cs) std::sort(c.begin(), c.end());
  std::sort(cs.begin(), cs.end());
  return cs;
}
