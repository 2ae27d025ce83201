// MSU3: every soft clause gets at most one relaxation variable, the first time it shows
// up in a core, and one constraint over all relaxation variables bounds them by the
// current cost. The constraint lives for the level on its one oracle and the bound is an
// assumption: unit weights grow one totalizer. Other weights first take the cores of a
// first phase, whose lower bound and best model enclose the optimum. The constraint then
// has two codes over the same relaxation variables: the plain bound over the relaxed
// weight, and the bound over the excess above the first phase's cores, whose weights and
// counters grow with the gap to the best model, not with the sum of the weights (see the
// .cc and encodings/wms_bound). Before the search a second phase goes on taking cores over
// the excess code's terms and splits their weights, which on most levels raises the lower
// bound to the optimum; the search starts where it stops. Neither code serves every level,
// so each SAT call of the search tries them in turn under growing conflict budgets, on the
// one oracle that keeps what either has learnt.
#pragma once

#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "engines/wms_base.hh"
#include "encodings/wms_bound.hh"
#include "engines/wms_exhaust.hh"

class BasicClause;

class WMSU3 : public WMSAlgo {
 public:
  WMSU3(MSClauses& hard, MSClauses& soft, MSWeights& weights, IDManager& ids, double time_limit,
        bool disj_cores_first, bool deterministic, bool rel_polar, bool verbose);
  ~WMSU3() override;

  // The base's loops; a solved level leaves its bound among the hard clauses.
  uint8_t solve() override;
  uint8_t solve_level();
  bool process_unsat_core(bool bound) override;
  void relax_unsat_core() override;
  void bound_unsat_cores(bool last_only) override;  // the bound at cost
  // "The relaxation variables weigh at most k - fixed_cost" becomes the assumed bound.
  void set_bound(LINT k);
  void solve_loop_w(bool bound) override;
  LINT calc_unsat_core_w() override;
  void split_unsat_core(LINT min_weight) override;  // nothing: MSU3 never splits

  // The first core phase, before any bound: see the .cc. MS_TRUE when it
  // ended with a model (cost is then a lower bound, best_cost that model's cost).
  uint8_t exhaust_cores();
  // Under a pseudo-Boolean code other than the default decision diagrams the weighted
  // bound is translated whole for each new bound by encode_atmost_pb (see the .cc), and
  // translations counts those calls; otherwise the incremental bound serves.
  bool translated_bound() const;
  LINT translate_bound(LINT k);
  static uint64_t translations;
  // Relaxes the first phase's core clauses and sets the bound at the cost reached.
  // MS_UNDEF when the time limit stopped the second phase.
  uint8_t start_bound();
  // Which codes of the bound a weighted level uses: both in turn, or one alone (the tests
  // of each code use that).
  enum BoundChoice { BOTH_BOUNDS, PLAIN_BOUND, EXCESS_BOUND };
  BoundChoice bound_choice = BOTH_BOUNDS;
  // The conflicts of the first turn of a call; every second turn doubles them.
  uint64_t budget_unit = 256;
  uint64_t turns_handed = 0;  // how often a code handed a call to the other
  // The bounded SAT call of the search: under both codes, turn by turn, until one answers
  // (the one that did stays the current code); otherwise the plain call. With a limit, at
  // most that many conflicts in all: MS_UNDEF with budget_out set past them.
  uint8_t ask_bounded(uint64_t limit = 0);
  // The excess bound beside the plain one, over the first phase's core clauses relaxed
  // already by start_bound.
  void start_excess_bound();
  // Literal lit counts weight towards the excess; when it is true the excess is at least
  // implied, so it is fixed false instead when implied passes the gap.
  void add_excess_term(LINT lit, LINT weight, LINT implied, int64_t prev = -1);
  // The second phase, between the first phase and the search, on the excess code: the
  // terms and the clauses not relaxed yet are the soft literals of further cores, each
  // taking its least weight from its members and counting them (see the .cc). It raises
  // the cost and lowers best_cost; MS_UNDEF at the time limit, else MS_TRUE.
  uint8_t deepen_cores();
  bool deepen = true;         // run the second phase (the tests turn it off)
  // A level runs both core phases before the bounded search when it is weighted, and also
  // when it is not unless this is off (the tests run both): on an unweighted level the
  // phases take its cores one by one, where the bound alone over every relaxation
  // variable makes each core of the search larger than the last.
  bool unweighted_phases = true;
  bool phased() const { return weighted || unweighted_phases; }
  // A call of the second phase may spend this share of the conflicts the level has had so
  // far (budget_unit at least) before the search takes over.
  double deep_share = 1.0;
  // The most cores it takes before the search takes over (the tests hand over early).
  uint64_t deep_core_limit = std::numeric_limits<uint64_t>::max();
  uint64_t deep_cores = 0;    // the cores it found
  bool deep_budget_out = false;  // it stopped on its conflict budget or core limit
  // Counts the terms up to a larger ceiling, for a bound on excess d.
  void raise_excess_ceiling(LINT d);
  // A model of cost c: a new upper end, and what no model within the smaller gap has is
  // fixed false.
  void note_model(LINT c);
  void tighten_gap();
  // The cost that every model pays before the relaxation variables count: the fixed cost,
  // and under the excess bound the first phase's cores too. The bound asks for cost minus it.
  LINT bound_offset() const { return use_excess ? excess_offset() : fixed_cost; }
  LINT excess_offset() const { return fixed_cost + excess_base; }
  // The least cost above probe that the current code of the bound can reach: a lower bound
  // once a call bounded at probe failed on the bound alone.
  LINT next_cost_above(LINT probe) const;
  // Ends a level whose first phase proved its optimum (see the .cc).
  uint8_t close_by_cores();
  // The weight of the soft clauses that the oracle's model falsifies.
  LINT model_cost() const;

  // Fixes the current bound for the later levels by a unit hard clause.
  void keep_bound();

  // Soft clause c relaxed by a fresh variable, which joins the relaxation variables.
  LINT relax_fresh(uint64_t c);
  // Gives the core's clauses that have no relaxation variable yet one; true when at
  // least one clause was relaxed.
  bool relax_new_core_clauses();

  std::vector<LINT> relax_weights;  // parallel to relax_vars
  // Of relax_weights, the first sums_taken of them: taken up only when the plain code asks,
  // and up to the first upper end, so a level that never asks keeps no bit set of its sums.
  mutable SubsetSums sums;
  mutable std::size_t sums_taken = 0;
  SubsetSums xsums;                 // of the excess terms' weights
  CoreExhaustion first;  // the first core phase
  std::unique_ptr<IncrementalBound> bound;   // the plain code
  std::unique_ptr<IncrementalBound> xbound;  // the excess code
  // The clauses each code gave, with its generation at the time: in the oracle at once,
  // owned here until the level ends, when those of the code kept, not retired, join
  // hard_clauses.
  typedef std::vector<std::pair<uint64_t, MSClause*>> BoundClauses;
  BoundClauses bound_clauses, xbound_clauses;
  // Frees the clauses of a retired generation.
  static void drop_bound_clauses(BoundClauses& list, uint64_t generation);
  void publish_bound();
  LINT bound_lit = 0;  // "the relaxation variables weigh at most cost - bound_offset()", or 0
  LINT bound_k = 0;    // the cost of the current bound
  bool excess = false;      // the excess code is built
  bool use_excess = false;  // and is the current one
  // The weight of the first phase's cores: no model pays less above the fixed cost, and a
  // clause outside them adds its whole weight to that.
  LINT excess_base = 0;
  struct ExcessTerm {
    LINT lit;
    LINT weight;
    LINT implied;
    bool fixed;    // fixed false
    bool counted;  // in the bound's counters
    int64_t prev;  // the term of the same counter one count below, or -1
  };
  std::vector<ExcessTerm> excess_terms;
  LINT excess_ceiling = -1;  // the heaviest term weight the counters take
  LINT heavy_guard = 0;      // assumed with the bound: the heavier terms are false

 protected:
  bool is_relaxed(uint64_t soft_index) const;
  void fix_excess_term(ExcessTerm& t);
  void guard_heavy_term(LINT lit);
  void new_heavy_guard();
  IncrementalBound::Sink bound_sink(BoundClauses& list, std::unique_ptr<IncrementalBound>& owner);
  // One SAT call under the current assumptions within budget conflicts; MS_UNDEF with
  // budget_out set when the budget ran out (and nothing printed).
  uint8_t ask_within(uint64_t budget);
  bool budget_out = false;
  Minisat::vec<Minisat::lbool> best_model;  // the model of best_cost
};
