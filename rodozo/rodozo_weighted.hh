// The built-in Rodozo solver: a core-guided weighted partial MaxSAT algorithm with clause
// splitting. Every soft clause is guarded by a selector assumed true; each unsatisfiable
// core raises the lower bound by its smallest weight, splits the heavier core clauses so a
// copy of exactly that weight is relaxed, and puts the new relaxation variables under a
// bitwise at-most-one constraint. One MiniSat oracle serves the whole problem. It first
// gathers cores over the clauses' unused weight and relaxes them together (on unweighted
// problems, disjoint cores); weighted problems then go on heaviest clauses first, one
// stratum per distinct weight, hardening by the best model.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <unordered_map>
#include <utility>
#include <vector>

#include <minisat/core/Solver.h>

#include "engines/watchdog.hh"
#include "engines/wms_base.hh"
#include "wrapper/literals.hh"

namespace Rodozo {

// MiniSat's l_True, l_False and l_Undef name lbool unqualified.
using Minisat::lbool;

// Literals are codes (to_lit_code), as MiniSat's: 2v for variable v, 2v + 1 for its negation.
typedef std::vector<int32_t> LitVec;
typedef std::vector<LitVec> Clauses;
typedef std::pair<int64_t, LitVec> WeightedClause;
typedef std::vector<WeightedClause> WeightedClauses;
typedef Minisat::vec<Minisat::lbool> Model;

// The largest variable whose negative literal code 2v + 1 still fits in 32 bits.
constexpr int32_t kMaxVar = static_cast<int32_t>(MAX_VAR32);

// Ends the run with a message when `var` cannot be represented by a literal code.
void check_var(int64_t var);

// ++top, ending the run instead of wrapping when the id space is exhausted.
int32_t fresh_var(int32_t& top);

// User CPU seconds of the process, for the progress lines.
double user_cpu_time();

// Progress lines go to the stdio stream, one write each, never through std::cerr: cerr is
// tied to cout and would flush it, and a signal may be printing the solution on cout from
// another thread while the solver runs. "%g" is the streams' default format for a double.
template <class... Args>
void progress_line(const char* format, Args... args) {
  char line[160];
  const int n = snprintf(line, sizeof line, format, args...);
  if (n > 0) fwrite(line, 1, std::min<size_t>(n, sizeof line - 1), stderr);
}

// The codes of variable var's two literals, and the variable of a code.
inline int32_t pos_lit(int32_t var) { return static_cast<int32_t>(to_lit_code(var)); }
inline int32_t neg_lit(int32_t var) { return static_cast<int32_t>(to_lit_code(-static_cast<LINT>(var))); }
inline int32_t lit_var(int32_t code) { return static_cast<int32_t>(code_var(static_cast<ULINT>(code))); }

// The CPU-time limit of a solver object, counted as in the core-guided modes (process CPU
// seconds, cpu_seconds()): every SAT call runs under a watchdog that interrupts it at the
// deadline. Without a deadline a call runs to its end and no thread is started.
class TimeLimit {
public:
  // Starts the watchdog thread the first time.
  void set_deadline(double cpu_second);
  // One SAT call under assumptions. l_Undef when the limit stopped it or had passed
  // before it (no call is made then); stopped() stays true from then on.
  lbool solve(Minisat::Solver& solver, const Minisat::vec<Minisat::Lit>& assumptions);
  // The same call under a budget of conflicts and of propagations (-1: none). l_Undef
  // also when the budget ran out; only the deadline makes stopped() true.
  lbool solve_within(Minisat::Solver& solver, const Minisat::vec<Minisat::Lit>& assumptions,
                     int64_t conflicts, int64_t propagations);
  bool stopped() const { return was_stopped; }

private:
  lbool run(Minisat::Solver& solver, const Minisat::vec<Minisat::Lit>& assumptions);

  double deadline = 0.0;
  bool was_stopped = false;
  std::unique_ptr<Watchdog> watchdog;  // null while there is no deadline
};

// Makes variables until the solver has at least n + 1 (variable 0 is never used).
void new_variables(Minisat::Solver& solver, int n);

// Adds every clause in order; the result is the conjunction of addClause_'s results.
bool add_all(Minisat::Solver& solver, const Clauses& clauses);
bool add_all(Minisat::Solver& solver, const WeightedClauses& clauses);

// At most one of `vars` is true: k = floor(log2 n) + 1 fresh bits; a true x_i forces the
// bits to spell i, and the codes n .. 2^k - 1 are excluded.
class BitWise {
public:
  BitWise(Clauses& clauses, const std::vector<int32_t>& vars, int32_t top)
      : clauses(&clauses), vars(&vars), top(top) {}

  void initialize();
  void encode();

  Clauses* clauses;
  const std::vector<int32_t>* vars;
  int32_t top;
  std::vector<int32_t> bits;  // least significant first
};

class RodozoWeighted {
public:
  RodozoWeighted(int n, const Clauses& hard, const WeightedClauses& soft);

  // True with an optimal model in `model` and the optimum in `lower_bound`; false when
  // the hard clauses are unsatisfiable, or when the time limit stopped the search
  // (stopped() tells which; lower_bound is then a lower bound only).
  bool solve();
  bool stopped() const { return time_limit.stopped(); }

  // False with an empty core also when the time limit stopped the call.
  bool sat_call(std::vector<uint64_t>& core, Model& model);
  int32_t split_clause(uint64_t index, const int64_t& m);
  int64_t core_min(const std::vector<uint64_t>& core) const;

  // The model restricted to the problem's own variables: nvars + 1 entries.
  void get_model_original(Model& out) const;

  void dump_formula(std::ostream& out) const;

  int32_t nvars;
  int32_t top;
  Clauses hard_clauses;          // as given, then the at-most-one constraints added
  WeightedClauses soft_clauses;  // as given, then the split copies
  std::vector<int32_t> selectors;
  std::unordered_map<int32_t, uint64_t> selector_index;
  int64_t lower_bound = 0;
  Model model;

  // Solve the heavier soft clauses first (on by default; only weighted problems have
  // more than one stratum).
  bool stratify = true;
  // Unweighted problems take the residue phase too (with stratify): it gives the disjoint
  // cores. On long upgrade cascades the cores found one by one under the at-most-one
  // constraints grew to a thousand clauses, each found by a call dearer than the last.
  bool unweighted_phases = true;
  // The progress lines on standard error; the program asks for them with -v.
  bool verbose = true;
  TimeLimit time_limit;
  uint64_t oracle_builds = 0;

  // Literal codes the search tries true first, and decides before the variables no
  // conflict has touched yet (later hints win; the level's own unit soft clauses win over
  // all): the state the later levels prefer, for most criteria the installation as it
  // is. Read when the oracle is built.
  LitVec phase_hints;
  // The oracle keeps every assumption (a guard per soft clause) on one decision level, so
  // a backjump does not decide them again (MiniSatExt::one_level). Read when it is built.
  bool one_level = true;

  // Each core the oracle finds is shrunk before it is relaxed (see shrink_core): solved
  // again under its own clauses, up to resolve_rounds times while that makes it smaller,
  // then each clause left out in turn with try_conflicts conflicts per try. All the tries
  // of one core together spend max(shrink_floor, shrink_effort x the propagations of the
  // call that found it), and further shares of shrink_floor propagations while the last
  // shrink_window tries took at least shrink_gain of the core away, up to shrink_shares in
  // all (see ShrinkBudget).
  bool shrink_cores = true;
  int resolve_rounds = 3;
  double shrink_effort = 1.0;
  uint64_t shrink_floor = 20000;
  int shrink_shares = 16;
  int shrink_window = 8;
  double shrink_gain = 0.1;
  int64_t try_conflicts = 100;
  // A try that decides this many variables in a row without a conflict stops and keeps
  // its clause (WMSAlgo::minimise_try_streak says why).
  int64_t try_streak = 20000;

private:
  void initialize();
  // Builds the oracle on the first call; later calls hand it what changed since.
  void update_oracle();
  // Soft clauses falsified by propagation at the top level: cores of one clause, taken
  // before the first search.
  void take_top_level_cores();
  // One core: the lower bound grows by its least weight, its clauses are relaxed.
  void relax_core(const std::vector<uint64_t>& core);
  // Cores over the clauses' unused weight, without relaxing anything, then relaxed in the
  // order found (on an unweighted problem, the disjoint cores). False when the hard clauses
  // are unsatisfiable or the time limit stopped a call.
  bool take_residue_cores();
  // The soft clauses of the oracle's last conflict, shrunk first when shrink_cores is on;
  // call_props: the propagations of the call that found it. pairs: a core of two clauses
  // is tried without each of them too.
  void take_core(std::vector<uint64_t>& core, uint64_t call_props, bool pairs);
  // Leaves out literals of `core` (guards assumed true) while what is left stays
  // unsatisfiable with the oracle's clauses. Without pairs a core of two is only solved
  // again, in the other order: the residue phase meets thousands of such cores on calls
  // that cost next to nothing (a unit soft clause per weight of one choice), and a try
  // without one of them costs a whole model.
  void shrink_core(Minisat::vec<Minisat::Lit>& core, uint64_t call_props, bool pairs);
  void apply_phase_hints();
  // Some soft clause weighs other than 1.
  bool weighted() const;
  int64_t next_threshold() const;
  // The weight of the soft clauses that the oracle's last model falsifies.
  int64_t model_cost() const;
  // Lowers best_cost to `cost` and hardens the clauses too heavy to be falsified by an
  // optimal model.
  void harden(int64_t cost);

  std::unique_ptr<Minisat::MiniSatExt> oracle;
  // The oracle's selector of each soft clause: its own until a relaxed copy replaces it.
  std::vector<int32_t> guards;
  std::vector<int64_t> guard_owner;  // variable -> soft clause index, -1 for none
  std::vector<uint32_t> own_size;    // literals of soft clause i before its selector
  std::vector<bool> hardened;
  std::vector<uint64_t> relaxed;     // soft clauses relaxed since the oracle last saw them
  std::size_t hard_seen = 0, soft_seen = 0;
  int64_t threshold = 0;
  int64_t best_cost = -1;
  int64_t total_weight = 0;
};

void dump_clause(std::ostream& out, const LitVec& clause, int64_t top_weight);
void dump_clause(std::ostream& out, const WeightedClause& clause, int32_t selector);

}  // namespace Rodozo
