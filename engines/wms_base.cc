#include "engines/wms_base.hh"

#include <pthread.h>

#include <cfloat>
#include <climits>
#include <ctime>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

#include "util/run_control.hh"

double cpu_seconds() { return static_cast<double>(clock()) / 1000000.0; }

void check_ms_var(uint64_t var) {
  if (var <= MS_MAX_VAR) return;
  std::cerr << "Variable id " << var << " is too large for MiniSat's 32-bit literals. Exiting."
            << std::endl;
  end_run(1);
}

WMSAlgo::WMSAlgo(MSClauses& hard, MSClauses& soft, MSWeights& weights, IDManager& ids,
                 double time_limit, bool disj_cores_first, bool deterministic, bool rel_polar,
                 bool verbose)
    : orig_top_id(ids.top_id),
      id_manager(ids),
      blocking_index(100),
      hard_clauses(hard),
      soft_clauses(soft),
      soft_weights(weights),
      active_soft(soft.size(), true),
      disj_cores_first(disj_cores_first),
      deterministic(deterministic),
      rel_polar(rel_polar),
      verbose(verbose),
      start_time(cpu_seconds()),
      time_limit(time_limit) {
  // Summed without overflow: a level's weights may be sizes in bytes.
  LINT sum = 1;
  for (LINT w : soft_weights)
    if (__builtin_add_overflow(sum, w, &sum)) sum = std::numeric_limits<LINT>::max();
  top_weight = sum;
  weighted = top_weight != static_cast<LINT>(soft_weights.size()) + 1;

  for (std::size_t i = 0; i < soft_clauses.size(); ++i) {
    uint64_t b = ++id_manager.top_id;
    check_ms_var(b);
    soft_clauses[i]->push(ms_pos(b));
    assumptions.push(~ms_pos(b));
    blocking_vars.push_back(static_cast<LINT>(b));
    blocking_index[b] = i;
  }
  initialize_oracle();
  if (verbose) cost_width = 1 + static_cast<int32_t>(std::to_string(top_weight).size());
}

WMSAlgo::~WMSAlgo() { delete sat_oracle; }

void WMSAlgo::initialize_oracle() {
  check_ms_var(id_manager.top_id);
  sat_oracle = new Minisat::MiniSatExt();
  while (static_cast<uint64_t>(sat_oracle->nVars()) <= id_manager.top_id) sat_oracle->newVar();
  // setPolarity(v, l_True) makes MiniSat try v = false first.
  if (rel_polar)
    for (LINT r : relax_vars)
      sat_oracle->setPolarity(static_cast<Minisat::Var>(r), Minisat::lbool(uint8_t(0)));
  // The clause objects lie scattered on the heap and every core rebuilds the oracle from
  // all of them: fetch the headers and literals of the next ones while one is added.
  const std::size_t n = hard_clauses.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 16 < n) __builtin_prefetch(hard_clauses[i + 16]);
    if (i + 8 < n) __builtin_prefetch(static_cast<Minisat::Lit*>(*hard_clauses[i + 8]));
    sat_oracle->addClause(*hard_clauses[i]);
  }
  const std::size_t m = soft_clauses.size();
  for (std::size_t i = 0; i < m; ++i) {
    if (i + 16 < m) __builtin_prefetch(soft_clauses[i + 16]);
    if (i + 8 < m) __builtin_prefetch(static_cast<Minisat::Lit*>(*soft_clauses[i + 8]));
    if (active_soft[i]) sat_oracle->addClause(*soft_clauses[i]);
  }
}

void WMSAlgo::reinitialize_oracle() {
  delete sat_oracle;
  sat_oracle = nullptr;
  initialize_oracle();
}

void* WMSAlgo::sat_oracle_call_(void* self) {
  WMSAlgo* algo = static_cast<WMSAlgo*>(self);
  Minisat::lbool r = algo->sat_oracle->solve_assumptions(algo->assumptions);
  algo->sat_state.store(static_cast<uint8_t>(Minisat::toInt(r)));
  return nullptr;
}

void WMSAlgo::wait_until_timeout() {
  const struct timespec step = {0, 5000};
  while (sat_state.load() == MS_UNDEF && time_limit - DBL_EPSILON > cpu_seconds() - start_time)
    nanosleep(&step, nullptr);
}

uint8_t WMSAlgo::ask_sat_oracle() {
  sat_state.store(MS_UNDEF);
  pthread_t worker;
  if (pthread_create(&worker, nullptr, &WMSAlgo::sat_oracle_call_, this) != 0) {
    std::cerr << "Failed to start the SAT-oracle thread. Exiting." << std::endl;
    end_run(1);
  }
  if (time_limit != -1.0) {
    wait_until_timeout();
    if (sat_state.load() == MS_UNDEF) {
      // MiniSat polls this flag in its search; only this thread ever sets it.
      sat_oracle->interrupt();
      std::cout << "c interrupted!" << std::endl;
    }
  }
  if (pthread_join(worker, nullptr) != 0) end_run(1);
  return sat_state.load();
}

void WMSAlgo::calc_unsat_core() {
  unsat_core.clear();
  const Minisat::vec<Minisat::Lit>& conflict = sat_oracle->conflict;
  for (int i = 0; i < conflict.size(); ++i) {
    auto it = blocking_index.find(static_cast<uint64_t>(Minisat::var(conflict[i])));
    if (it != blocking_index.end()) unsat_core.push_back(it->second);
  }
}

LINT WMSAlgo::calc_unsat_core_w() {
  unsat_core.clear();
  if (sat_oracle->conflict.size() == 0) return 0;
  calc_unsat_core();
  LINT least = std::numeric_limits<LINT>::max();
  for (uint64_t c : unsat_core)
    if (soft_weights[c] < least) least = soft_weights[c];
  split_unsat_core(least);
  return least;
}

bool WMSAlgo::process_unsat_core(bool bound) {
  if (unsat_core.empty()) return false;
  if (unsat_core.size() == 1) {
    remove_unit_core();
    return true;
  }
  ++core_count;
  relax_unsat_core();
  if (bound) bound_unsat_cores(true);
  return true;
}

void WMSAlgo::remove_unit_core() {
  uint64_t c = unsat_core[0];
  active_soft[c] = false;
  const MSClause& clause = *soft_clauses[c];
  for (int i = 0; i < clause.size(); ++i) {
    MSClause* unit = new MSClause();
    unit->push(~clause[i]);
    hard_clauses.push_back(unit);
  }
}

void WMSAlgo::print_progress() {
  std::string text = std::to_string(cost);
  if (static_cast<int32_t>(text.size()) < cost_width) text.resize(cost_width, ' ');
  std::cout << "c current cost: " << text << ";" << " core size: " << unsat_core.size()
            << std::endl;
}

void WMSAlgo::solve_loop(bool bound) {
  for (;;) {
    ask_sat_oracle();
    if (sat_state.load() != MS_FALSE) break;
    calc_unsat_core();
    ++cost;
    if (!process_unsat_core(bound)) return;
    if (verbose) print_progress();
    reinitialize_oracle();
  }
  if (verbose) std::cout << "c solving loop finished; current cost: " << cost << std::endl;
}

void WMSAlgo::solve_loop_w(bool bound) {
  for (;;) {
    ask_sat_oracle();
    if (sat_state.load() != MS_FALSE) break;
    cost += calc_unsat_core_w();
    if (!process_unsat_core(bound)) return;
    if (verbose) print_progress();
    reinitialize_oracle();
  }
  if (verbose) std::cout << "c solving loop finished; current cost: " << cost << std::endl;
}

uint8_t WMSAlgo::solve() {
  if (disj_cores_first) {
    if (weighted) solve_loop_w(false);
    else solve_loop(false);
    if (sat_state.load() != MS_TRUE) return sat_state.load();
    bound_unsat_cores(false);
    reinitialize_oracle();
  }
  if (weighted) solve_loop_w(true);
  else solve_loop(true);
  return sat_state.load();
}

void WMSAlgo::calc_disj_cores() {
  if (weighted) solve_loop_w(false);
  else solve_loop(false);
}

LINT WMSAlgo::refine_lower_bound(const MSWeights& w, LINT a) {
  if (!weighted) return a + 1;
  // Subset sums as a bit set, shifted a word at a time. Size weights sum to billions:
  // beyond these bounds the plain a + 1, still a valid lower bound, is returned.
  const uint64_t max_bits = uint64_t(1) << 27;   // 16 MiB
  const uint64_t max_word_ops = uint64_t(1) << 28;
  uint64_t sum = 0;
  for (LINT x : w) {
    if (x < 0 || __builtin_add_overflow(sum, static_cast<uint64_t>(x), &sum)) return a + 1;
  }
  if (sum + 1 > max_bits) return a + 1;
  uint64_t words = sum / 64 + 1;
  if (!w.empty() && words > max_word_ops / w.size()) return a + 1;
  std::vector<uint64_t> bits(words, 0);
  bits[0] = 1;
  for (LINT xs : w) {
    uint64_t x = static_cast<uint64_t>(xs);
    if (x == 0) continue;
    uint64_t q = x / 64, r = x % 64;
    // bits |= bits << x, from the top word down so every read sees the old value.
    for (uint64_t i = words; i-- > q;) {
      uint64_t shifted = bits[i - q] << r;
      if (r != 0 && i > q) shifted |= bits[i - q - 1] >> (64 - r);
      bits[i] |= shifted;
    }
  }
  uint64_t from = a < 0 ? 1 : static_cast<uint64_t>(a) + 1;
  for (uint64_t k = from; k <= sum; ++k)
    if (bits[k / 64] >> (k % 64) & 1) return static_cast<LINT>(k);
  return static_cast<LINT>(sum + 1);
}

MSClause* WMSAlgo::add_hard_clause(const BasicClause& c) {
  MSClause* clause = new MSClause();
  for (LINT l : c.lits) clause->push(to_ms_lit(l));
  hard_clauses.push_back(clause);
  return clause;
}

MSClause* WMSAlgo::add_hard_clause(MSClause* c) {
  hard_clauses.push_back(c);
  return c;
}

void WMSAlgo::dump_formula(std::ostream& out) {
  bool plain = top_weight == 1;
  out << (plain ? "p cnf " : "p wcnf ") << id_manager.top_id << " "
      << soft_clauses.size() + hard_clauses.size();
  if (!plain) out << " " << top_weight;
  out << "\n";
  for (MSClause* c : hard_clauses) dump_clause(out, c, INT32_MAX, top_weight);
  for (std::size_t i = 0; i < soft_clauses.size(); ++i)
    dump_clause(out, soft_clauses[i], static_cast<int32_t>(blocking_vars[i]), soft_weights[i]);
}

void WMSAlgo::dump_clause(std::ostream& out, const MSClause* c, int32_t skipped_var,
                          LINT weight) {
  if (top_weight != 1) out << weight << " ";
  for (int i = 0; i < c->size(); ++i) {
    Minisat::Lit l = (*c)[i];
    if (Minisat::var(l) == skipped_var) continue;
    if (Minisat::sign(l)) out << "-";
    out << Minisat::var(l) << " ";
  }
  out << "0\n";
}
