// The common base of the core-guided weighted partial MaxSAT algorithms (MSU1, MSU3, PM2,
// binary search on the cost). One object solves one level: it relaxes the cores that a
// MiniSat oracle finds under assumptions on blocking variables and bounds the relaxation
// variables; a subclass says how. A watchdog interrupts a SAT call at the CPU limit.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <unordered_map>
#include <vector>

#include <minisat/core/Solver.h>

#include "clauses/basic_clause.hh"
#include "engines/lex_driver.hh"
#include "engines/watchdog.hh"
#include "wrapper/id_manager.hh"
#include "wrapper/literals.hh"
#include "wrapper/solver_wrapper.hh"

namespace Minisat {

// The algorithms' SAT oracle: MiniSat with its search step reachable, so the worker can
// run it on an assumption vector that it fills itself.
class MiniSatExt : public Solver {
public:
  // Copies assumps into the solver's assumption vector and runs the search step with
  // whatever budgets are set (none by default). Returns MiniSat's truth value.
  lbool solve_assumptions(const vec<Lit>& assumps) {
    assumps.copyTo(assumptions);
    return one_level ? solve_one_level() : solve_();
  }
  // The assumptions all on one decision level (see solve_one_level), or each on a level
  // of its own as MiniSat places them.
  bool one_level = false;
  // The phase the search tries first for var(l) until it saves one of its own: l true.
  // With a first bump of its activity, var(l) is decided before the variables that no
  // conflict has touched yet.
  void suggest_phase(Lit l, int rank) {
    polarity[var(l)] = sign(l);
    decide_early(var(l), rank);
  }
  // Among the variables that no conflict has touched yet, a higher rank is decided first.
  void decide_early(Var v, int rank) {
    if (rank > 0 && activity[v] == 0) varBumpActivity(v, 1e-100 * rank);
  }
  // Whether unit propagation of p alone, on top of the facts of level 0, fails (p false
  // there included). No search, nothing learnt; the solver stays at level 0.
  bool fails_alone(Lit p);
  // In the one-level search, a backjump over more than this many decision levels goes
  // back one level from the conflict's instead (chronological backtracking): the levels
  // in between keep their decisions, where a long backjump would have the search decide
  // and propagate them again. Negative: always the backjump.
  int chrono_levels = 100;
  // How many backjumps went back one level instead.
  uint64_t chrono_backtracks = 0;
  // The one-level search stops with an undefined answer, as at MiniSat's budgets, once it
  // has made this many decisions in a row without a conflict (negative: never).
  int64_t decision_streak = -1;

private:
  // MiniSat's search step with every assumption on decision level 1: a backjump that
  // stays above level 0 keeps them, instead of deciding and propagating again the ones
  // above the level it reaches. It answers as solve_ does (a model of the clauses and
  // the assumptions, or a final conflict of negated assumptions), though the model or
  // the conflict it finds may be another.
  lbool solve_one_level();
  lbool search_one_level(int nof_conflicts);
  // The final conflict of a conflict clause whose literals are all on levels 0 and 1.
  void analyze_final_clause(CRef confl);

  // With chronological backtracking the trail is no longer sorted by level: a literal
  // may sit above literals of higher levels, and its level is that of the highest of
  // its reason's other literals. These are MiniSat's steps for such a trail.
  void enqueue_at(Lit p, int level, CRef from) {
    assigns[var(p)] = lbool(!sign(p));
    vardata[var(p)] = mkVarData(from, level);
    trail.push_(p);
  }
  CRef propagate_any_order();
  // Back to the level, keeping the literals of that level or lower that sit above it
  // on the trail; they are propagated again.
  void cancel_keeping(int level);
  // The highest level in the conflict clause, moved to its first place; single tells
  // whether no other literal is on that level.
  int conflict_level(CRef confl, bool& single);
  // MiniSat's first-UIP analysis of a conflict on level clevel (which may lie below the
  // decision level).
  void analyze_at(CRef confl, int clevel, vec<Lit>& out_learnt, int& out_btlevel);
  vec<Lit> kept;
  // The decisions made when the search started or last met a conflict.
  uint64_t streak_start = 0;
  bool within_streak() const {
    return decision_streak < 0 || decisions - streak_start < static_cast<uint64_t>(decision_streak);
  }
  // Units of level 0 found while the search was above it, since the last restart to it.
  bool late_units = false;
};

}  // namespace Minisat

// A clause of the engines: MiniSat literal codes (2v for v, 2v + 1 for -v) in a heap
// vector, shared by pointer between the level driver and the algorithm objects.
typedef Minisat::vec<Minisat::Lit> MSClause;
typedef std::vector<MSClause*> MSClauses;
typedef std::vector<LINT> MSWeights;

// The positive literal of variable v (always below MS_MAX_VAR when it reaches an oracle).
inline Minisat::Lit ms_pos(uint64_t v) { return Minisat::mkLit(static_cast<Minisat::Var>(v), false); }

class WMSAlgo : public LevelAlgorithm {
public:
  // hard and soft are copied (not the clause objects, which are only read), weights
  // parallels soft, ids is copied. Each soft clause gets a fresh blocking variable, and
  // the first oracle is built. time_limit is CPU seconds from construction; -1.0 is no limit.
  // Added clauses keep their creation order with or without deterministic (--determ).
  WMSAlgo(MSClauses& hard, MSClauses& soft, MSWeights& weights, IDManager& ids,
          double time_limit, bool disj_cores_first, bool deterministic, bool rel_polar,
          bool verbose);
  // Deletes the oracle; the clause objects belong to the level driver.
  ~WMSAlgo() override;

  // 1 + the sum of the weights, saturated at the largest cost: the cost no model reaches.
  static LINT level_top_weight(const MSWeights& weights);
  // Whether a level with these weights is weighted: they do not add up to one per clause.
  static bool weighted_level(const MSWeights& weights) {
    return level_top_weight(weights) != static_cast<LINT>(weights.size()) + 1;
  }

  // MS_TRUE: the level is solved and cost is its optimum; MS_FALSE: the hard clauses are
  // unsatisfiable; MS_UNDEF: the time limit stopped a SAT call (cost is a lower bound).
  uint8_t solve() override;
  LINT level_cost() const override { return cost; }
  // The last SAT call's model over variables 1 .. min(nvars, orig_top_id).
  void level_model(uint64_t nvars, std::vector<bool>& bits) const override;
  // False when the core is empty (the hard clauses alone are unsatisfiable).
  virtual bool process_unsat_core(bool bound);
  virtual void relax_unsat_core() = 0;
  virtual void bound_unsat_cores(bool last_only) = 0;
  virtual void solve_loop(bool bound);
  virtual void calc_unsat_core();
  virtual void solve_loop_w(bool bound);
  // The core's least weight, after split_unsat_core; 0 for an empty core.
  virtual LINT calc_unsat_core_w();
  virtual void split_unsat_core(LINT min_weight) = 0;

  void initialize_oracle();
  // Literals the search should try true first (later hints win), e.g. the state a
  // later level prefers; kept for every oracle built from here on.
  void set_phase_hints(const std::vector<Minisat::Lit>& hints);
  void reinitialize_oracle();
  // After a core: an incremental oracle takes the relaxed clauses as new copies under
  // fresh guards; any other is rebuilt from the clause lists.
  void refresh_oracle();
  // One SAT call of the current oracle under assumptions, under the time limit.
  uint8_t ask_sat_oracle();
  // The same call under the caller's own assumptions.
  uint8_t ask_sat_oracle(const Minisat::vec<Minisat::Lit>& assumps);
  void calc_disj_cores();
  // Guards are assumed only once a model falsified them (see ask_sat_oracle). Off by
  // default: under the bounds of msu3 and binc, and on upgrades of many-versioned names,
  // the retries cost more than the assumptions they save; the phase hints and the shrunk
  // cores keep the large unweighted levels fast without it.
  bool lazy_assumptions = false;
  // Tries with guards left out before a call assumes them all.
  int lazy_tries = 3;
  // The oracle keeps every assumption on one decision level (MiniSatExt::solve_one_level);
  // set for this oracle and every one built after it.
  void set_one_level_assumptions(bool on);
  bool one_level_assumptions = false;
  // Cores the oracle returns are shrunk before the algorithm sees them (see minimise_core).
  bool minimise_cores = true;
  // The propagations a core's minimisation may spend, as a multiple of those of the call
  // that found it (with a floor for cheap calls), and the conflicts of each try.
  double minimise_effort = 1.0;
  uint64_t minimise_floor = 20000;
  // Further shares of minimise_floor propagations while the last minimise_window tries
  // took at least minimise_gain of the core away, up to minimise_shares shares in all (see
  // ShrinkBudget); one share, unless the algorithm pays for a clause kept needlessly in
  // every later core.
  int minimise_shares = 1;
  int minimise_window = 8;
  double minimise_gain = 0.1;
  int64_t minimise_try_conflicts = 100;
  // A try that decides this many variables in a row without a conflict is on its way to
  // a model: it stops there and keeps its literal. Such a descent decides most of the
  // formula's variables and costs as much as the formula is large, where the tries that
  // shrink a core meet their conflicts within about a thousand decisions. Only the
  // one-level oracle stops early.
  int64_t minimise_try_streak = 20000;
  // Shrinks the oracle's conflict to a subset that is still a core: the core's own
  // assumptions solved again while that shrinks it, then each literal left out in turn
  // under a conflict budget. call_props: the propagations of the call that found it.
  void minimise_core(uint64_t call_props);
  // The least subset sum of w above a (a + 1 on an unweighted level, or when the sums
  // are too large to enumerate in bounded memory and time).
  LINT refine_lower_bound(const MSWeights& w, LINT a);
  // Append to hard_clauses; an incremental oracle gets the clause at once.
  MSClause* add_hard_clause(const BasicClause& c);
  MSClause* add_hard_clause(MSClause* c);
  // Hard clauses that at most one of vars is true: a binary clause for two, a sorting
  // network with its second output false for more (padded to an even size).
  void add_at_most_one(const std::vector<LINT>& vars);
  void remove_unit_core();
  // Gives soft clause c the relaxation variable r (after those it has).
  void relax_clause(uint64_t c, uint64_t r);
  // Appends a soft clause to every list: its own literals c (read, never changed), its
  // blocking variable and the relaxation literals it starts with.
  void add_soft_clause(MSClause* c, LINT weight, uint64_t blocking,
                       const std::vector<Minisat::Lit>& relax = {});
  // The clause the oracle holds for soft clause c: its own literals, the guard, then
  // its relaxation literals (this order fixes the oracle's clause, keep it).
  void oracle_clause(uint64_t c, Minisat::Var guard, Minisat::vec<Minisat::Lit>& out) const;
  // The same with the blocking variable as guard: the clause as the level sees it.
  void full_clause(uint64_t c, Minisat::vec<Minisat::Lit>& out) const;
  // Soft clauses whose own and relaxation literals are all false at the top level are
  // unit cores: counted and dropped before the first SAT call.
  void take_top_level_unit_cores();
  void dump_formula(std::ostream& out);
  void dump_clause(std::ostream& out, const MSClause* c, int32_t skipped_var, LINT weight);

  WMSAlgo(const WMSAlgo&) = delete;
  WMSAlgo& operator=(const WMSAlgo&) = delete;

  Minisat::MiniSatExt* sat_oracle = nullptr;
  Minisat::vec<Minisat::Lit> assumptions;  // the negated blocking literal of every soft clause
  // Written by the worker, read by the waiting thread.
  std::atomic<uint8_t> sat_state{MS_TRUE};
  uint64_t orig_top_id;
  IDManager id_manager;
  std::vector<LINT> blocking_vars;
  std::unordered_map<uint64_t, uint64_t> blocking_index;  // blocking variable -> soft index
  std::vector<LINT> relax_vars;
  MSClauses hard_clauses;
  // The soft clauses' own literals, never changed here: the driver's objects, shared by
  // the copies a split makes. Their state is in the parallel vectors below.
  MSClauses soft_clauses;
  std::vector<std::vector<Minisat::Lit>> relax_lits;  // of soft clause i, in order
  MSWeights soft_weights;
  std::vector<bool> active_soft;
  LINT top_weight = 1;
  int32_t cost_width = 1;
  std::vector<uint64_t> unsat_core;
  LINT cost = 0;
  uint64_t core_count = 0;
  bool disj_cores_first;
  bool rel_polar;
  bool verbose;
  bool weighted = false;
  double start_time;
  double time_limit;

  // An incremental oracle is built once and only gains clauses; set by the algorithms
  // that never take a clause back.
  bool incremental = false;
  // Weighted levels of an incremental algorithm are solved stratum by stratum.
  bool stratify = true;
  // Each distinct weight its own stratum, instead of the weights between two powers of two.
  bool distinct_strata = false;
  uint64_t oracle_builds = 0;
  // The oracle's assumption variable of each soft clause: its blocking variable until
  // the incremental oracle takes a relaxed copy of the clause.
  std::vector<Minisat::Var> guards;
  std::vector<int64_t> guard_owner;  // variable -> soft clause index, -1 for none
  std::vector<bool> hardened;        // soft clause i is fixed true in the oracle
  // The guard of a relaxed copy is fixed false in the oracle, on level 0, instead of
  // being assumed: for algorithms that relax a clause once and assume its copy in every
  // later call. The copy's relaxation variable alone says whether it is falsified, and
  // neither the conflicts nor the learnt clauses carry the guard (with thousands of
  // relaxed clauses, a final conflict could hold thousands of them). A core whose
  // clauses were all relaxed before then names no soft clause: core_found tells it
  // from the hard clauses failing.
  bool fix_relaxed_guards = false;
  // The last unsatisfiable call found a core: one with soft clauses, or one of relaxed
  // clauses (and the bound) only.
  bool core_found() const {
    return !unsat_core.empty() || (fix_relaxed_guards && sat_oracle->conflict.size() > 0);
  }
  LINT threshold = 0;                // only soft clauses this heavy are assumed
  // Assumed after those of the soft clauses (the bound literal of MSU3).
  std::vector<Minisat::Lit> extra_assumptions;
  // The cost of the soft clauses that the hard clauses falsify at the top level.
  LINT fixed_cost = 0;
  bool unit_cores_taken = false;
  LINT best_cost = -1;               // the cheapest model's cost seen, -1 before one

protected:
  // "c current cost: " progress line of the loops.
  void print_progress();
  void set_guard(uint64_t c, Minisat::Var g);
  void oracle_vars();
  void collect_assumptions();
  // The largest stratum weight below threshold among the active soft clauses, or 0.
  LINT next_threshold() const;
  // The heaviest stratum below threshold with a clause still soft that the last model
  // leaves false (its own and relaxation literals), or 0.
  LINT falsified_threshold() const;
  // After a satisfiable call on a stratum: the model's cost, and hardening.
  void harden_by_model();

  std::vector<uint64_t> dirty;  // soft clauses relaxed since the oracle last saw them
  // Whether an assumption may be left to the search: it is on a soft clause's guard.
  bool deferrable(std::size_t v) const;
  // One call of the oracle under exactly these assumptions, under the time limit.
  Minisat::lbool oracle_call(const Minisat::vec<Minisat::Lit>& assumps);
  std::vector<bool> assumed;  // by variable: a guard that a model has falsified
  std::vector<Minisat::Lit> phase_hints;
  void apply_phase_hints();
  std::unique_ptr<Watchdog> watchdog;
};

// Process CPU seconds, as the time limits of the core-guided modes count them.
double cpu_seconds();
