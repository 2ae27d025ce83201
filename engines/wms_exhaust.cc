#include "engines/wms_exhaust.hh"

#include <algorithm>
#include <cassert>
#include <limits>

LINT model_cost(const WMSAlgo& a) {
  LINT sum = 0;
  for (std::size_t i = 0; i < a.soft_clauses.size(); ++i) {
    const MSClause& clause = *a.soft_clauses[i];
    bool satisfied = false;
    for (int j = 0; j < clause.size() && !satisfied; ++j)
      satisfied = a.sat_oracle->modelValue(clause[j]) == Minisat::lbool(uint8_t(MS_TRUE));
    if (!satisfied && __builtin_add_overflow(sum, a.soft_weights[i], &sum))
      sum = std::numeric_limits<LINT>::max();
  }
  return sum;
}

namespace {

LINT power_below(LINT w) {
  assert(w > 0);
  return LINT(1) << (63 - __builtin_clzll(static_cast<unsigned long long>(w)));
}

}  // namespace

// Cores with weight splitting and no bound. Every soft clause starts with its whole weight
// as residue; a core over clauses of positive residue raises the lower bound by the least
// residue m in it and takes m from each of its clauses, and clauses whose residue is used
// up are no longer assumed. The bound holds: think of each clause as parts, one per core
// it took part in (weighing that core's m) and one for its residue; a core is a set of
// parts of which every model falsifies one, and no part is in two cores, so a model pays
// at least the sum of the m's. A clause whose whole weight is one core's is falsified by
// every model: it joins the fixed cost as a unit core. The clauses are assumed heaviest
// residue first (strata between powers of two), so the early cores take large m's; the
// phase ends when every clause with residue left is satisfiable together, and that model
// is the first upper bound.
uint8_t CoreExhaustion::run(WMSAlgo& a, const std::function<void()>& progress) {
  const std::size_t n = a.soft_clauses.size();
  residue.assign(n, 0);
  LINT top = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (a.active_soft[i] && !a.hardened[i]) top = std::max(top, residue[i] = a.soft_weights[i]);
  std::vector<bool> cored(n, false);
  // With nothing to assume, one call still gives the model (or proves the hard clauses fail).
  LINT stratum = top == 0 ? 1 : power_below(top);
  Minisat::vec<Minisat::Lit> assumed;
  for (;;) {
    assumed.clear();
    for (std::size_t i = 0; i < n; ++i)
      if (residue[i] >= stratum) assumed.push(~ms_pos(static_cast<uint64_t>(a.guards[i])));
    uint8_t r = a.ask_sat_oracle(assumed);
    if (r == MS_UNDEF) return r;
    if (r == MS_TRUE) {
      LINT c = model_cost(a);
      if (a.best_cost < 0 || c < a.best_cost) {
        a.best_cost = c;
        a.sat_oracle->model.copyTo(best_model);
      }
      LINT next = 0;
      for (std::size_t i = 0; i < n; ++i)
        if (residue[i] > 0 && residue[i] < stratum) next = std::max(next, power_below(residue[i]));
      if (next == 0) break;
      stratum = next;
      continue;
    }
    a.calc_unsat_core();
    if (a.unsat_core.empty()) return MS_FALSE;
    LINT m = std::numeric_limits<LINT>::max();
    for (uint64_t c : a.unsat_core) m = std::min(m, residue[c]);
    assert(m > 0);
    if (a.unsat_core.size() == 1 && !cored[a.unsat_core[0]]) {
      residue[a.unsat_core[0]] = 0;
      a.cost += m;
      a.fixed_cost += m;
      a.remove_unit_core();
    } else {
      a.cost += m;
      for (uint64_t c : a.unsat_core) {
        residue[c] -= m;
        if (!cored[c]) core_clauses.push_back(c);
        cored[c] = true;
      }
      cores.push_back(a.unsat_core);
      mins.push_back(m);
    }
    progress();
  }
  a.unsat_core.clear();
  return MS_TRUE;
}

