/*
 * Loads the clauses into one MiniSat solver at construction; each query then passes its literals
 * as assumptions, which bind that call alone.
 */
#include "sat_oracle.hh"

#include <cstdlib>

#include "minisat/core/Solver.h"

struct SatOracle::Impl {
  Minisat::Solver solver;
  std::map<LINT, Minisat::Var> vars;

  // Variables are numbered on first sight, so 7 and -7 share one MiniSat variable and differ only
  // in sign.
  Minisat::Lit lit(LINT l) {
    LINT v = std::llabs(l);
    auto it = vars.find(v);
    if (it == vars.end()) it = vars.emplace(v, solver.newVar()).first;
    return Minisat::mkLit(it->second, l < 0);
  }
};

SatOracle::SatOracle(const std::vector<LitVector>& clauses) : impl(new Impl) {
  for (const LitVector& c : clauses) {
    Minisat::vec<Minisat::Lit> ps;
    for (LINT l : c) ps.push(impl->lit(l));
    impl->solver.addClause_(ps);
  }
}

SatOracle::~SatOracle() {}

bool SatOracle::satisfiable(const LitVector& assumptions) {
  Minisat::vec<Minisat::Lit> as;
  for (LINT l : assumptions) as.push(impl->lit(l));
  return impl->solver.solve(as);
}
