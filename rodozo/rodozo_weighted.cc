#include "rodozo/rodozo_weighted.hh"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <limits>

#include "util/run_control.hh"

namespace Rodozo {

namespace {

double user_cpu_time() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
}

Minisat::Lit to_lit(int32_t code) { return Minisat::toLit(code); }

// Progress lines go to the stdio stream, one write each, never through std::cerr: cerr is
// tied to cout and would flush it, and a signal may be printing the solution on cout from
// another thread while the solver runs. "%g" is the streams' default format for a double.
template <class... Args>
void progress_line(const char* format, Args... args) {
  char line[160];
  const int n = snprintf(line, sizeof line, format, args...);
  if (n > 0) fwrite(line, 1, std::min<size_t>(n, sizeof line - 1), stderr);
}

}  // namespace

void check_var(int64_t var) {
  if (var < 0) var = -var;
  if (var <= kMaxVar) return;
  std::cerr << "Variable id " << var << " does not fit in the rodozo solver's 32-bit literals"
            << " (largest id " << kMaxVar << "). Exiting." << std::endl;
  end_run(1);
}

int32_t fresh_var(int32_t& top) {
  check_var(static_cast<int64_t>(top) + 1);
  return ++top;
}

void new_variables(Minisat::Solver& solver, int n) {
  while (solver.nVars() < n + 1) solver.newVar();
}

namespace {

// One temporary vector for all clauses of a call: no allocation per clause.
template <class Lits>
bool add_one(Minisat::Solver& solver, Minisat::vec<Minisat::Lit>& tmp, const Lits& lits) {
  tmp.clear();
  for (int32_t code : lits) tmp.push(to_lit(code));
  return solver.addClause_(tmp);
}

}  // namespace

bool add_all(Minisat::Solver& solver, const Clauses& clauses) {
  Minisat::vec<Minisat::Lit> tmp;
  bool ok = true;
  for (const LitVec& c : clauses) ok = add_one(solver, tmp, c) && ok;
  return ok;
}

bool add_all(Minisat::Solver& solver, const WeightedClauses& clauses) {
  Minisat::vec<Minisat::Lit> tmp;
  bool ok = true;
  for (const WeightedClause& c : clauses) ok = add_one(solver, tmp, c.second) && ok;
  return ok;
}

void BitWise::initialize() {
  uint64_t n = vars->size();
  while (n != 0) {
    bits.push_back(fresh_var(top));
    n >>= 1;
  }
}

void BitWise::encode() {
  const uint64_t n = vars->size();
  const size_t k = bits.size();
  for (uint64_t i = 0; i < n; ++i) {
    const int32_t x = (*vars)[i];
    for (size_t j = 0; j < k; ++j) {
      const int32_t b = bits[j];
      clauses->push_back({neg_lit(x), (i >> j) & 1 ? pos_lit(b) : neg_lit(b)});
    }
  }
  const uint64_t codes = k == 0 ? 0 : uint64_t(1) << k;
  for (uint64_t c = n; c < codes; ++c) {
    LitVec excluded;
    excluded.reserve(k);
    for (size_t j = 0; j < k; ++j) excluded.push_back((c >> j) & 1 ? neg_lit(bits[j]) : pos_lit(bits[j]));
    clauses->push_back(std::move(excluded));
  }
}

RodozoWeighted::RodozoWeighted(int n, const Clauses& hard, const WeightedClauses& soft)
    : nvars(n), hard_clauses(hard), soft_clauses(soft) {
  initialize();
}

void RodozoWeighted::initialize() {
  top = nvars;
  selectors.resize(soft_clauses.size());
  for (uint64_t i = 0; i < soft_clauses.size(); ++i) {
    const int32_t s = fresh_var(top);
    soft_clauses[i].second.push_back(neg_lit(s));
    selectors[i] = s;
    selector_index[s] = i;
  }
}

bool RodozoWeighted::solve() {
  lower_bound = 0;
  // Splitting keeps the total soft weight, and with satisfiable hard clauses the optimum is
  // at most that total. A lower bound beyond it can only come from hard clauses that are
  // unsatisfiable while MiniSat keeps blaming assumptions; stopping there keeps the loop
  // finite.
  int64_t total_weight = 0;
  for (const WeightedClause& c : soft_clauses) {
    if (c.first > std::numeric_limits<int64_t>::max() - total_weight) {
      total_weight = std::numeric_limits<int64_t>::max();
      break;
    }
    total_weight += c.first;
  }
  std::vector<uint64_t> core;
  for (;;) {
    core.clear();
    model.clear();
    if (sat_call(core, model)) {
      progress_line("c SAT found, ts: %g\n", user_cpu_time());
      return true;
    }
    if (core.empty()) return false;
    const int64_t m = core_min(core);
    if (m > total_weight - lower_bound) return false;
    lower_bound += m;
    std::vector<int32_t> relaxed;
    relaxed.reserve(core.size());
    for (uint64_t index : core) relaxed.push_back(split_clause(index, m));
    BitWise amo(hard_clauses, relaxed, top);
    amo.initialize();
    amo.encode();
    top = amo.top;
    progress_line("c Min unsat cost LB: %lld, ts: %g, CS: %zu\n", static_cast<long long>(lower_bound),
                  user_cpu_time(), core.size());
  }
}

bool RodozoWeighted::sat_call(std::vector<uint64_t>& core, Model& out) {
  Minisat::Solver solver;
  new_variables(solver, top);
  add_all(solver, soft_clauses);
  add_all(solver, hard_clauses);
  Minisat::vec<Minisat::Lit> assumptions;
  for (int32_t s : selectors) assumptions.push(Minisat::mkLit(s));
  if (solver.solve(assumptions)) {
    solver.model.copyTo(out);
    return true;
  }
  // Only selectors are assumed, so every literal of the final conflict is on one.
  for (int i = 0; i < solver.conflict.size(); ++i)
    core.push_back(selector_index.at(Minisat::var(solver.conflict[i])));
  return false;
}

int32_t RodozoWeighted::split_clause(uint64_t index, const int64_t& m) {
  const int32_t r = fresh_var(top);
  const int64_t w = soft_clauses[index].first;
  if (w != m) {
    const int32_t s = selectors[index];
    const int32_t s2 = fresh_var(top);
    selectors.push_back(s2);
    selector_index[s2] = soft_clauses.size();
    // The copy keeps the relaxation literals of earlier cores, under its own selector.
    LitVec copy = soft_clauses[index].second;
    for (int32_t& l : copy) {
      if (lit_var(l) == s) {
        l = neg_lit(s2);
        break;
      }
    }
    soft_clauses.emplace_back(w - m, std::move(copy));
  }
  soft_clauses[index].first = m;
  soft_clauses[index].second.push_back(pos_lit(r));
  return r;
}

int64_t RodozoWeighted::core_min(const std::vector<uint64_t>& core) const {
  int64_t m = soft_clauses[core[0]].first;
  for (uint64_t index : core) m = std::min(m, soft_clauses[index].first);
  return m;
}

void RodozoWeighted::get_model_original(Model& out) const {
  out.clear();
  out.growTo(nvars + 1, l_Undef);
  for (int v = 1; v <= nvars && v < model.size(); ++v) out[v] = model[v];
}

void dump_clause(std::ostream& out, const LitVec& clause, int64_t top_weight) {
  if (top_weight != 1) out << top_weight << " ";
  for (int32_t l : clause) out << (l & 1 ? "-" : "") << lit_var(l) << " ";
  out << "0\n";
}

void dump_clause(std::ostream& out, const WeightedClause& clause, int32_t selector) {
  out << clause.first << " ";
  for (int32_t l : clause.second)
    if (lit_var(l) != selector) out << (l & 1 ? "-" : "") << lit_var(l) << " ";
  out << "0\n";
}

void RodozoWeighted::dump_formula(std::ostream& out) const {
  int64_t top_weight = 1;
  for (const WeightedClause& c : soft_clauses) top_weight += c.first;
  out << (top_weight == 1 ? "p cnf " : "p wcnf ") << top << " "
      << soft_clauses.size() + hard_clauses.size();
  if (top_weight != 1) out << " " << top_weight;
  out << "\n";
  for (const LitVec& c : hard_clauses) dump_clause(out, c, top_weight);
  for (uint64_t i = 0; i < soft_clauses.size(); ++i) dump_clause(out, soft_clauses[i], selectors[i]);
}

}  // namespace Rodozo
