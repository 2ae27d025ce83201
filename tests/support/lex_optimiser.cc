/*
 * Keeps one incremental MiniSat instance for the whole formula: the hard clauses go in first, then
 * each level adds its own variables and clauses on top. The best model found so far passes from
 * level to level and already meets the bounds fixed before. Costs are recounted from the original
 * soft clauses by level_costs, not read from the relaxation variables, which may be true without
 * need.
 */
#include "support/lex_optimiser.hh"

#include <minisat/core/Solver.h>

using Minisat::Lit;
using Minisat::mkLit;
using Minisat::lbool;

namespace {

Lit to_lit(LINT l) { return mkLit(static_cast<int>(l < 0 ? -l : l), l < 0); }

// A variable beyond the model, or one with value 0, counts as false, so its negative literal
// holds.
bool lit_true(const std::vector<LINT>& model, LINT l) {
  size_t v = static_cast<size_t>(l < 0 ? -l : l);
  bool value = v < model.size() && model[v] > 0;
  return l < 0 ? !value : value;
}

// Valid only after a successful solve. Relaxation and counter variables lie above top and are left
// out.
std::vector<LINT> read_model(Minisat::Solver& s, uint64_t top) {
  std::vector<LINT> m(top + 1, 0);
  for (uint64_t v = 1; v <= top; ++v) m[v] = s.modelValue(static_cast<int>(v)) == l_True ? 1 : -1;
  return m;
}

}  // namespace

std::vector<LINT> level_costs(const small_formula::Formula& f, const std::vector<LINT>& model) {
  std::vector<LINT> costs(f.levels.size(), 0);
  for (std::size_t level = 0; level < f.levels.size(); ++level)
    for (const auto& c : f.levels[level]) {
      bool sat = false;
      for (int l : c.second) sat = sat || lit_true(model, l);
      if (!sat) costs[level] += c.first;
    }
  return costs;
}

LexResult lex_optimise(const small_formula::Formula& f) {
  LexResult r;
  Minisat::Solver s;
  const uint64_t top = static_cast<uint64_t>(f.nvars);
  // Starts at 0 so that MiniSat's variable numbers equal the formula's ids; variable 0 stays
  // unused.
  for (uint64_t v = 0; v <= top; ++v) s.newVar();
  for (const small_formula::Clause& c : f.hard) {
    Minisat::vec<Lit> ps;
    for (int l : c) ps.push(to_lit(l));
    if (!s.addClause(ps)) return r;
  }
  Minisat::vec<Lit> none;
  if (!s.solve(none)) return r;
  std::vector<LINT> best = read_model(s, top);
  for (std::size_t level = 0; level < f.levels.size(); ++level) {
    // Relaxed copies of the level's soft clauses and a counter over their weights:
    // at_least[j] is forced true when the relaxed weight reaches j + 1.
    std::vector<std::pair<Minisat::Var, LINT>> relax;
    LINT total = 0;
    for (const auto& c : f.levels[level]) {
      Minisat::Var rv = s.newVar();
      Minisat::vec<Lit> ps;
      for (int l : c.second) ps.push(to_lit(l));
      ps.push(mkLit(rv));
      s.addClause(ps);
      relax.emplace_back(rv, c.first);
      total += c.first;
    }
    if (relax.empty()) continue;
    std::vector<Minisat::Var> prev;  // prev[j]: weight >= j + 1 among the earlier ones
    for (auto& rw : relax) {
      std::vector<Minisat::Var> cur(total);
      for (LINT j = 0; j < total; ++j) cur[j] = s.newVar();
      for (LINT j = 0; j < total; ++j) {
        if (!prev.empty()) s.addClause(~mkLit(prev[j]), mkLit(cur[j]));
        // With weights 2 and 3 the total is 5. For the second clause, j = 3 gives below = 1, so
        // its relaxation and prev[0] force cur[3]; j = 2 gives 0, so the relaxation alone forces
        // cur[2].
        LINT below = j + 1 - rw.second;  // weight needed before this one
        if (below <= 0) s.addClause(~mkLit(rw.first), mkLit(cur[j]));
        else if (!prev.empty()) s.addClause(~mkLit(rw.first), ~mkLit(prev[below - 1]), mkLit(cur[j]));
      }
      prev = cur;
    }
    const std::vector<Minisat::Var>& at_least = prev;
    LINT cost = level_costs(f, best)[level];
    while (cost > 0) {
      Minisat::vec<Lit> assume;
      // An assumption rather than a clause: when the solve fails, the bound vanishes and the
      // solver stays usable for later levels. Each success lowers cost by at least 1.
      assume.push(~mkLit(at_least[cost - 1]));  // weight <= cost - 1
      if (!s.solve(assume)) break;
      best = read_model(s, top);
      cost = level_costs(f, best)[level];
    }
    // With total 5 and optimum 2, at_least[2] is made false, which rules out weight 3 or more. At
    // cost == total there is nothing to forbid.
    if (cost < total) s.addClause(~mkLit(at_least[cost]));  // keep the level at its optimum
  }
  r.sat = true;
  r.model = best;
  r.costs = level_costs(f, best);
  return r;
}
