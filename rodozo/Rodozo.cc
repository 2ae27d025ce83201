#include "rodozo/Rodozo.hh"

#include <algorithm>
#include <cstdio>

namespace Rodozo {

Rodozo::Rodozo(int n, const Clauses& soft) : nvars(n), soft_clauses(soft) { initialize(); }

Rodozo::Rodozo(int n, const Clauses& hard, const Clauses& soft) : nvars(n), hard_clauses(hard), soft_clauses(soft) {
  initialize();
}

void Rodozo::initialize() {
  top = nvars;
  selectors.resize(soft_clauses.size());
  for (uint64_t i = 0; i < soft_clauses.size(); ++i) {
    const int32_t s = fresh_var(top);
    soft_clauses[i].push_back(neg_lit(s));
    selectors[i] = s;
    selector_index[s] = i;
  }
}

bool Rodozo::solve() {
  core_count = 0;
  uint64_t unsat_calls = 0;
  std::vector<uint64_t> core;
  for (;;) {
    core.clear();
    model.clear();
    if (sat_call(core, model)) {
      if (verbose) progress_line("c SAT found, ts: %g\n", user_cpu_time());
      return true;
    }
    if (stopped()) return false;
    ++unsat_calls;
    if (verbose)
      progress_line("c Min unsat cost LB: %llu, ts: %g, CS: %zu\n", static_cast<unsigned long long>(unsat_calls),
                    user_cpu_time(), core.size());
    if (core.empty()) return false;
    // With satisfiable hard clauses the optimum is at most the number of soft clauses,
    // one core per unit of cost. More cores can only come from unsatisfiable hard clauses
    // for which MiniSat keeps blaming assumptions; stopping keeps the loop finite.
    if (core_count == soft_clauses.size()) return false;
    std::vector<int32_t> relaxed;
    relaxed.reserve(core.size());
    for (uint64_t index : core) {
      const int32_t r = fresh_var(top);
      soft_clauses[index].push_back(pos_lit(r));
      relaxed.push_back(r);
    }
    BitWise amo(hard_clauses, relaxed, top);
    amo.initialize();
    amo.encode();
    ++core_count;
    top = amo.top;
  }
}

bool Rodozo::sat_call(std::vector<uint64_t>& core, Model& out) {
  Minisat::Solver solver;
  new_variables(solver, top);
  add_all(solver, soft_clauses);
  add_all(solver, hard_clauses);
  Minisat::vec<Minisat::Lit> assumptions;
  for (int32_t s : selectors) assumptions.push(Minisat::mkLit(s));
  const lbool answer = time_limit.solve(solver, assumptions);
  if (answer == l_True) {
    solver.model.copyTo(out);
    return true;
  }
  if (answer == l_Undef) return false;
  // Only selectors are assumed, so every literal of the final conflict is on one.
  for (int i = 0; i < solver.conflict.size(); ++i)
    core.push_back(selector_index.at(Minisat::var(solver.conflict[i])));
  return false;
}

void Rodozo::get_model_original(Model& out) const {
  out.clear();
  out.growTo(nvars + 1, l_Undef);
  for (int v = 1; v <= nvars && v < model.size(); ++v) out[v] = model[v];
}

}  // namespace Rodozo
