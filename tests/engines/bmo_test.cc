// The default core-guided engine fed directly: BMOWrapper against a brute-force
// lexicographic optimum on random formulas, the wrapper's clause handling, and the
// behaviours of the algorithm base and MSU1 that the optimum alone does not show, and
// the exact driver's variable ids across levels.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>

#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "support/small_formula.hh"
#include "encodings/pbenc.hh"
#include "encodings/wms_pbenc.hh"
#include "engines/bmo_ext.hh"
#include "engines/bmo_wrap.hh"
#include "engines/wms_binc.hh"
#include "engines/wms_msu1.hh"
#include "engines/wms_msu3.hh"
#include "engines/wms_pm2.hh"

using small_formula::Formula;
using small_formula::assignment_of;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

struct Outcome {
  bool solved = false;
  bool has_solution = false;
  std::vector<LINT> model;
  std::string out;
};

Outcome run_wrapper(const Formula& f, EngineOptions& opts) {
  IDManager ids;
  ids.top_id = f.nvars;
  BMOWrapper w(ids, opts);
  small_formula::feed(w, f);
  Outcome o;
  testing::internal::CaptureStdout();
  o.solved = w.solve();
  o.out = testing::internal::GetCapturedStdout();
  o.has_solution = w.has_solution();
  o.model = w.get_model();
  return o;
}

// Every solved level prints its optimum, and the model reaches all of them.
void expect_optimal(const Formula& f, EngineOptions& opts, const std::string& what) {
  std::vector<LINT> best;
  bool feasible = small_formula::lex_optimum(f, best);
  Outcome o = run_wrapper(f, opts);
  ASSERT_EQ(o.solved, feasible) << what;
  ASSERT_EQ(o.has_solution, feasible) << what;
  std::vector<std::string> status;
  for (const std::string& l : lines_of(o.out))
    if (l.rfind("s ", 0) == 0 || l.rfind("o ", 0) == 0) status.push_back(l);
  if (!feasible) {
    EXPECT_TRUE(o.model.empty()) << what;
    EXPECT_TRUE(status.empty()) << what;
    return;
  }
  std::vector<std::string> want;
  for (LINT c : best) {
    want.push_back("s OPTIMUM FOUND");
    want.push_back("o " + std::to_string(c));
  }
  EXPECT_EQ(status, want) << what;
  uint32_t a = assignment_of(o.model, f.nvars);
  EXPECT_TRUE(small_formula::hard_ok(f, a)) << what;
  EXPECT_EQ(small_formula::costs(f, a), best) << what;
}

TEST(BMOWrapperOptimum, RandomFormulasMatchBruteForce) {
  struct Row {
    int nvars, nhard, nlevels, nsoft;
    bool weighted;
    LINT max_weight;
  };
  const Row rows[] = {
      {4, 3, 1, 5, false, 1}, {6, 6, 2, 6, false, 1}, {7, 8, 3, 6, true, 6},
      {8, 10, 2, 9, true, 30}, {8, 4, 3, 8, false, 1}, {5, 12, 2, 5, true, 3},
  };
  for (int determ = 0; determ < 2; ++determ) {
    std::mt19937 rng(12345 + determ);
    for (const Row& r : rows)
      for (int rep = 0; rep < 25; ++rep) {
        Formula f = small_formula::random_formula(rng, r.nvars, r.nhard, r.nlevels, r.nsoft,
                                                r.weighted, r.max_weight);
        EngineOptions opts;
        opts.deterministic = determ != 0;
        opts.rel_polar = rep % 3 == 0;
        opts.verbosity = rep % 4 == 0 ? 1 : 0;
        expect_optimal(f, opts, "row nvars=" + std::to_string(r.nvars) +
                                    " rep=" + std::to_string(rep) +
                                    " determ=" + std::to_string(determ));
      }
  }
}

TEST(BMOWrapperOptimum, HandMadeLevelsFixEarlierOptima) {
  // Level 0 wants x1 and x2, which exclude each other; level 1 wants x1 false, so the
  // tie at level 0 is broken by level 1, never by giving up level 0's optimum.
  Formula f;
  f.nvars = 3;
  f.hard = {{-1, -2}, {1, 2, 3}};
  f.levels = {{{1, {1}}, {1, {2}}}, {{5, {-1}}, {1, {-3}}}};
  EngineOptions opts;
  expect_optimal(f, opts, "two levels");
  // Weighted: a heavy clause split by a core, then a later core over its rest.
  Formula g;
  g.nvars = 4;
  g.hard = {{-1, -2}, {-2, -3}, {-1, -3}, {1, 2, 3, 4}};
  g.levels = {{{2, {1}}, {5, {2}}, {3, {3}}, {4, {4, 1}}}};
  expect_optimal(g, opts, "weighted split");
  // Unsatisfiable hard clauses: no status line, no model.
  Formula u;
  u.nvars = 2;
  u.hard = {{1}, {-1, 2}, {-2}};
  u.levels = {{{1, {1}}}};
  expect_optimal(u, opts, "unsat");
}

TEST(BMOWrapperOptimum, NoLevelsGiveOneSatCallAndNoStatusLine) {
  Formula f;
  f.nvars = 3;
  f.hard = {{1, 2}, {-1}, {-2, 3}};
  EngineOptions opts;
  Outcome o = run_wrapper(f, opts);
  ASSERT_TRUE(o.solved);
  EXPECT_EQ(o.out, "");
  uint32_t a = assignment_of(o.model, 3);
  EXPECT_TRUE(small_formula::hard_ok(f, a));
}

TEST(BMOWrapperOptimum, LevelsLeftWithoutTheEnumeratorStillGiveAModel) {
  Formula f;
  f.nvars = 3;
  f.hard = {{-1, -2}, {1, 2, 3}};
  f.levels = {{{1, {1}}, {1, {2}}}, {{5, {-1}}, {1, {-3}}}};
  std::vector<LINT> best;
  ASSERT_TRUE(small_formula::lex_optimum(f, best));
  for (int approx : {1, 2, -1}) {
    EngineOptions opts;
    opts.use_pellix_lib = true;
    opts.approx_levels = approx;
    Outcome o = run_wrapper(f, opts);
    ASSERT_TRUE(o.solved) << approx;
    uint32_t a = assignment_of(o.model, 3);
    EXPECT_TRUE(small_formula::hard_ok(f, a)) << approx;
    if (approx == 1) {
      EXPECT_EQ(o.out, "s OPTIMUM FOUND\no " + std::to_string(best[0]) + "\n");
      EXPECT_EQ(small_formula::costs(f, a)[0], best[0]);
    } else {
      EXPECT_EQ(o.out, "") << approx;
    }
  }
}

TEST(BMOWrapperOptimum, UnknownModeEndsWithAMessage) {
  Formula f;
  f.nvars = 1;
  f.levels = {{{1, {1}}}};
  EngineOptions opts;
  opts.mode = EngineMode::rodozo;  // a mode of its own back end, not of this driver
  EXPECT_EXIT(run_wrapper(f, opts), testing::ExitedWithCode(1), "Mode 'rodozo' has no core-guided");
}

// The cost of a level under a model, as the approximated levels of both drivers report
// it: the weights of the false soft clauses, at most the largest LINT.
TEST(BMOSolvCost, WeightsOfTheFalseSoftClausesSaturate) {
  const LINT max = std::numeric_limits<LINT>::max();
  const struct {
    const char* what;
    std::vector<bool> bits;  // variables 1 and 2
    MSWeights weights;       // of the soft clauses 1, -2, 1 | 2
    LINT cost;
  } rows[] = {
      {"all satisfied", {false, true, false}, {4, 5, 6}, 0},
      {"one false", {false, false, false}, {4, 5, 6}, 4 + 6},
      {"two false", {false, false, true}, {4, 5, 6}, 4 + 5},
      {"sum past the largest weight", {false, false, true}, {max - 1, 2, 6}, max},
      {"largest weights", {false, false, false}, {max, 1, max}, max},
      {"model shorter than the variables", {false}, {4, 5, 6}, 4 + 6},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    IDManager ids;
    ids.top_id = 2;
    MSClauses hard;
    std::vector<MSClauses> soft(1);
    for (auto lits : {std::vector<LINT>{1}, std::vector<LINT>{-2}, std::vector<LINT>{1, 2}}) {
      soft[0].push_back(new MSClause());
      for (LINT l : lits) soft[0].back()->push(to_ms_lit(l));
    }
    std::vector<MSWeights> weights = {r.weights};
    EngineOptions opts;
    BMOExt driver(ids, hard, soft, weights, opts);
    EXPECT_EQ(driver.cost_under(0, r.bits), r.cost);
    for (MSClause* c : soft[0]) delete c;
  }
}

// ---- The wrapper's clause handling ----

std::vector<std::vector<int>> codes(const MSClauses& clauses) {
  std::vector<std::vector<int>> out;
  for (const MSClause* c : clauses) {
    std::vector<int> lits;
    for (int i = 0; i < c->size(); ++i) lits.push_back(Minisat::toInt((*c)[i]));
    out.push_back(lits);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(BMOWrapperClauses, HardClausesSharedSoftClausesAsSent) {
  IDManager ids;
  ids.top_id = 4;
  EngineOptions opts;
  BMOWrapper w(ids, opts);
  w.set_level_count(1);
  LitVector a{3, -1}, b{-1, 3, 3};
  w.output_clause(a);
  w.output_clause(b);  // the same clause, other order and a repeat
  w.output_binary_clause(3, -1);
  w.output_binary_clause(2, -2);  // a tautology stays as it is
  w.output_unary_clause(4);
  w.output_unary_clause(4);
  w.output_unary_weighted_clause(2, 0, 3);
  w.output_unary_weighted_clause(2, 0, 4);
  w.output_binary_weighted_clause(-4, 1, 0, 1);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(w.solve());
  testing::internal::GetCapturedStdout();
  // -1 is code 3, 3 is 6, -2 is 5, 2 is 4, 4 is 8 (solving appended nothing to hard
  // clauses that come first; the hardened soft clauses and constraints follow).
  std::vector<std::vector<int>> hard = codes(w.get_hard_clauses());
  int count_13 = 0, count_taut = 0, count_4 = 0;
  for (auto& c : hard) {
    if (c == std::vector<int>{3, 6}) ++count_13;
    if (c == std::vector<int>{4, 5}) ++count_taut;
    if (c == std::vector<int>{8}) ++count_4;
  }
  EXPECT_EQ(count_13, 1);
  EXPECT_EQ(count_taut, 1);
  EXPECT_EQ(count_4, 1);
  ASSERT_EQ(w.get_level_weights()[0], (MSWeights{3, 4, 1}));
  // Soft literals keep the order sent, also after the solve: the engines keep their
  // blocking and relaxation literals apart.
  const MSClause& pair = *w.get_level_soft_clauses()[0][2];
  ASSERT_EQ(pair.size(), 2);
  EXPECT_EQ(Minisat::toInt(pair[0]), 9);
  EXPECT_EQ(Minisat::toInt(pair[1]), 2);
}

TEST(BMOWrapperClauses, HardClausesKeepCreationOrderWithAndWithoutDeterm) {
  // Created in this order; the set's own order follows addresses.
  std::vector<LitVector> sent;
  for (int i = 1; i <= 40; ++i) sent.push_back({i + 1000, -(i + 2000)});
  for (bool determ : {true, false}) {
    IDManager ids;
    ids.top_id = 3000;
    EngineOptions opts;
    opts.deterministic = determ;
    BMOWrapper w(ids, opts);
    w.set_level_count(0);
    for (LitVector c : sent) w.output_clause(c);
    w.prepare_hard_clauses();
    const MSClauses& hard = w.get_hard_clauses();
    ASSERT_EQ(hard.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i)
      EXPECT_EQ(Minisat::var((*hard[i])[0]), sent[i][0]) << i << (determ ? " with" : " without") << " --determ";
  }
}

TEST(BMOWrapperClauses, ModelAndVerbosity) {
  IDManager ids;
  ids.top_id = 5;
  EngineOptions opts;
  opts.verbosity = 2;
  BMOWrapper w(ids, opts);
  EXPECT_EQ(w.get_verbosity(), 2);
  EXPECT_FALSE(w.has_solution());
  EXPECT_TRUE(w.get_model().empty());
  w.set_level_count(1);
  w.output_unary_clause(-2);
  w.output_binary_clause(1, 2);
  w.output_unary_weighted_clause(3, 0, 1);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(w.solve());
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(w.has_solution());
  std::vector<LINT> m = w.get_model();
  ASSERT_EQ(m.size(), 6u);
  EXPECT_EQ(m[0], 0);
  EXPECT_EQ(m[1], 1);
  EXPECT_EQ(m[2], -2);
  EXPECT_EQ(m[3], 3);
  for (int v = 4; v <= 5; ++v) EXPECT_TRUE(m[v] == v || m[v] == -v);

  BMOWrapper u(ids, opts);
  u.set_level_count(0);
  u.output_unary_clause(1);
  u.output_unary_clause(-1);
  EXPECT_FALSE(u.solve());
  EXPECT_FALSE(u.has_solution());
  EXPECT_TRUE(u.get_model().empty());
}

TEST(BMOWrapperClauses, OversizedVariableIdsEndTheRun) {
  auto soft = [] {
    IDManager ids;
    EngineOptions opts;
    BMOWrapper w(ids, opts);
    w.set_level_count(1);
    w.output_unary_weighted_clause(LINT(1) << 31, 0, 1);
  };
  EXPECT_EXIT(soft(), testing::ExitedWithCode(1), "too large for MiniSat");
  auto hard = [] {
    IDManager ids;
    EngineOptions opts;
    BMOWrapper w(ids, opts);
    w.set_level_count(0);
    w.output_unary_clause(-(LINT(1) << 32) - 1);  // would wrap to -1 in 32 bits
    w.solve();
  };
  EXPECT_EXIT(hard(), testing::ExitedWithCode(1), "too large for MiniSat");
  // Fresh blocking variables past the limit end the run too.
  auto fresh = [] {
    MSClauses hard, soft{new MSClause()};
    soft[0]->push(Minisat::mkLit(1));
    MSWeights w{1};
    IDManager ids;
    ids.top_id = MS_MAX_VAR;
    WMSU1 algo(hard, soft, w, ids, -1.0, false, false, false, false);
  };
  EXPECT_EXIT(fresh(), testing::ExitedWithCode(1), "too large for MiniSat");
}

// ---- The algorithm base and MSU1 ----

struct Level {
  MSClauses hard, soft;
  MSWeights weights;
  IDManager ids;

  explicit Level(uint64_t nvars) { ids.top_id = nvars; }
  ~Level() {
    for (MSClause* c : hard) delete c;
    for (MSClause* c : soft) delete c;
  }
  static MSClause* clause(std::initializer_list<LINT> lits) {
    MSClause* c = new MSClause();
    for (LINT l : lits) c->push(to_ms_lit(l));
    return c;
  }
  void add_hard(std::initializer_list<LINT> lits) { hard.push_back(clause(lits)); }
  void add_soft(LINT w, std::initializer_list<LINT> lits) {
    soft.push_back(clause(lits));
    weights.push_back(w);
  }
  // The hard clauses of f and the soft clauses of its first level.
  void take(const Formula& f) {
    for (const small_formula::Clause& c : f.hard) {
      MSClause* m = new MSClause();
      for (int l : c) m->push(to_ms_lit(l));
      hard.push_back(m);
    }
    for (const auto& sc : f.levels[0]) {
      MSClause* m = new MSClause();
      for (LINT l : sc.second) m->push(to_ms_lit(l));
      soft.push_back(m);
      weights.push_back(sc.first);
    }
  }
};

enum Algo { MSU1, MSU3, BINC, BINCB, PM2 };

// One of the core-guided algorithms over lv, with the options the driver gives it.
std::unique_ptr<WMSAlgo> make_algorithm(Algo a, Level& lv, bool deterministic = true) {
  switch (a) {
    case MSU1:
      return std::make_unique<WMSU1>(lv.hard, lv.soft, lv.weights, lv.ids, -1.0, false, deterministic, false,
                                     false);
    case MSU3:
      return std::make_unique<WMSU3>(lv.hard, lv.soft, lv.weights, lv.ids, -1.0, false, deterministic, false,
                                     false);
    case BINC:
    case BINCB:
      return std::make_unique<WBinC>(lv.hard, lv.soft, lv.weights, lv.ids, -1.0, false, a == BINCB,
                                     deterministic, false, false);
    case PM2:
      return std::make_unique<WPM2>(lv.hard, lv.soft, lv.weights, lv.ids, -1.0, false, deterministic, false,
                                    false);
  }
  return nullptr;
}

// A solved level of f (nvars variables) against its brute-force optimum: unsatisfiable
// where f has no model, else the optimal cost and a model of the hard clauses that costs it.
void expect_optimum(const WMSAlgo& algo, uint8_t status, const Formula& f, bool feasible,
                    const std::vector<LINT>& best, int nvars, const std::string& what) {
  if (!feasible) {
    EXPECT_EQ(status, MS_FALSE) << what;
    return;
  }
  ASSERT_EQ(status, MS_TRUE) << what;
  EXPECT_EQ(algo.cost, best[0]) << what;
  uint32_t x = 0;
  for (int v = 1; v <= nvars; ++v)
    if (Minisat::toInt(algo.sat_oracle->model[v]) == MS_TRUE) x |= 1u << (v - 1);
  EXPECT_TRUE(small_formula::hard_ok(f, x)) << what;
  EXPECT_EQ(small_formula::costs(f, x), best) << what;
}

// The clause objects an algorithm appended to the hard clauses it was given, freed at
// the end of the scope (declared after the algorithm, so they go first).
struct AddedClauses {
  const WMSAlgo& algo;
  std::size_t given;
  ~AddedClauses() {
    for (std::size_t i = given; i < algo.hard_clauses.size(); ++i) delete algo.hard_clauses[i];
  }
};

// A driver's inputs, freed at the end with what the driver added to the hard clauses.
struct DriverClauses {
  MSClauses& hard;
  std::vector<MSClauses>& soft;
  ~DriverClauses() {
    for (MSClause* c : hard) delete c;
    for (MSClauses& level : soft)
      for (MSClause* c : level) delete c;
  }
};

std::vector<int> lits_of(const MSClause& c) {
  std::vector<int> out;
  for (int i = 0; i < c.size(); ++i) out.push_back(Minisat::toInt(c[i]));
  return out;
}

TEST(WMSU1, CoresAreRelaxedAndBoundAtMostOne) {
  // Two soft clauses in one core: one relaxation variable each, and (-a, -b).
  {
    Level lv(2);
    lv.add_hard({-1, -2});
    lv.add_soft(1, {1});
    lv.add_soft(1, {2});
    WMSU1 algo(lv.hard, lv.soft, lv.weights, lv.ids, -1.0, false, true, false, false);
    AddedClauses added{algo, lv.hard.size()};
    EXPECT_FALSE(algo.weighted);
    ASSERT_EQ(algo.solve(), MS_TRUE);
    EXPECT_EQ(algo.cost, 1);
    EXPECT_EQ(algo.core_count, 1u);
    ASSERT_EQ(algo.blocking_vars.size(), 2u);
    ASSERT_EQ(algo.relax_vars.size(), 2u);
    ASSERT_EQ(algo.guards.size(), 2u);
    // The oracle took the two relaxed clauses as copies under guards of their own. Every
    // variable the level drew is fresh: the blocking, relaxation and guard variables are
    // distinct and are exactly the ids above the problem's two.
    std::set<LINT> drawn;
    for (std::size_t i = 0; i < 2; ++i) {
      drawn.insert(algo.blocking_vars[i]);
      drawn.insert(algo.relax_vars[i]);
      drawn.insert(algo.guards[i]);
    }
    std::set<LINT> above_problem;
    for (uint64_t v = 3; v <= algo.id_manager.top_id; ++v) above_problem.insert(LINT(v));
    EXPECT_EQ(drawn, above_problem);
    EXPECT_EQ(drawn.size(), 6u);
    // The core's at-most-one over its two relaxation variables: one binary clause.
    const auto lit = [](LINT v, bool sign) {
      return Minisat::toInt(Minisat::mkLit(Minisat::Var(v), sign));
    };
    ASSERT_EQ(algo.hard_clauses.size(), 2u);
    EXPECT_EQ(lits_of(*algo.hard_clauses[1]),
              (std::vector<int>{lit(algo.relax_vars[0], true), lit(algo.relax_vars[1], true)}));
    // x1, its blocking literal, then one of the core's relaxation literals.
    MSClause full;
    algo.full_clause(0, full);
    std::vector<int> first = lits_of(full);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(lits_of(*lv.soft[0]), (std::vector<int>{lit(1, false)}));
    EXPECT_EQ(first[0], lit(1, false));
    EXPECT_EQ(first[1], lit(algo.blocking_vars[0], false));
    EXPECT_TRUE(first[2] == lit(algo.relax_vars[0], false) ||
                first[2] == lit(algo.relax_vars[1], false));
    EXPECT_EQ(algo.oracle_builds, 1u);
  }
  // Three clauses pairwise exclusive: a padding input fixed false, a network over four
  // inputs and a unit forbidding its second output; the optimum is 2.
  {
    Level lv(3);
    lv.add_hard({-1, -2});
    lv.add_hard({-2, -3});
    lv.add_hard({-1, -3});
    for (LINT v = 1; v <= 3; ++v) lv.add_soft(1, {v});
    WMSU1 algo(lv.hard, lv.soft, lv.weights, lv.ids, -1.0, false, true, false, false);
    AddedClauses added{algo, lv.hard.size()};
    ASSERT_EQ(algo.solve(), MS_TRUE);
    EXPECT_EQ(algo.cost, 2);
    // The first core holds all three or two of the clauses; a clause in two cores
    // carries two relaxation literals after its blocking literal.
    std::size_t most = 0;
    MSClause full;
    for (std::size_t i = 0; i < algo.soft_clauses.size(); ++i) {
      algo.full_clause(i, full);
      most = std::max<std::size_t>(most, full.size());
    }
    EXPECT_GE(algo.core_count, 1u);
    if (algo.core_count == 2) {
      EXPECT_EQ(most, 4u);
    }
  }
}

TEST(WMSU1, WeightedCoreSplitsTheHeavierClause) {
  Level lv(2);
  lv.add_hard({-1, -2});
  lv.add_soft(2, {1});
  lv.add_soft(5, {2});
  WMSU1 algo(lv.hard, lv.soft, lv.weights, lv.ids, -1.0, false, false, false, false);
  AddedClauses added{algo, lv.hard.size()};
  ASSERT_TRUE(algo.weighted);
  // Stratified, the weight-5 clause would be hardened by the first model and no core
  // would need a split.
  algo.stratify = false;
  ASSERT_EQ(algo.solve(), MS_TRUE);
  EXPECT_EQ(algo.cost, 2);
  ASSERT_EQ(algo.soft_clauses.size(), 3u);
  EXPECT_EQ(algo.soft_weights, (MSWeights{2, 2, 3}));
  // The copy has its own blocking variable in place of the original's; the relaxation
  // literal of the core was added after the split, to the original only.
  ASSERT_EQ(algo.blocking_vars.size(), 3u);
  LINT e = algo.blocking_vars[2];
  MSClause full;
  algo.full_clause(2, full);
  EXPECT_EQ(lits_of(full), (std::vector<int>{4, int(2 * e)}));
  algo.full_clause(1, full);
  EXPECT_EQ(full.size(), 3);
  EXPECT_EQ(algo.relax_lits[1].size(), 1u);
  EXPECT_TRUE(algo.relax_lits[2].empty());
  EXPECT_EQ(algo.blocking_index.at(uint64_t(e)), 2u);
  EXPECT_EQ(algo.assumptions.size(), 3);
  // The given clauses are read, never changed; the copy shares the original's literals.
  EXPECT_EQ(lits_of(*lv.soft[0]), (std::vector<int>{2}));
  EXPECT_EQ(lits_of(*lv.soft[1]), (std::vector<int>{4}));
  EXPECT_EQ(algo.soft_clauses[2], lv.soft[1]);
}

// One level through each algorithm, stratified and not, against the brute-force optimum:
// many distinct weights, equal weights, and one weight far above the rest. Each level is
// solved on the one oracle built with the algorithm object.
// ---- The exact driver across levels ----

// Records, after each level was made hard, both allocators and the variables around it.
class RecordingExt : public BMOExt {
public:
  using BMOExt::BMOExt;
  struct Fixed {
    uint64_t driver_top, oracle_top;
    LINT largest_hard_var;
    std::vector<LINT> drawn;  // the level's blocking and relaxation variables
  };
  std::vector<Fixed> fixed;

protected:
  void fix_level(uint64_t level, LevelAlgorithm& solved) override {
    BMOExt::fix_level(level, solved);
    Fixed f{id_manager.top_id, oracle->id_manager.top_id, 0, oracle->blocking_vars};
    f.drawn.insert(f.drawn.end(), oracle->relax_vars.begin(), oracle->relax_vars.end());
    for (MSClause* c : *hard_clauses)
      for (int i = 0; i < c->size(); ++i)
        f.largest_hard_var = std::max<LINT>(f.largest_hard_var, Minisat::var((*c)[i]));
    fixed.push_back(f);
  }
};

TEST(BMOExtLevels, EachLevelDrawsAboveWhatTheEarlierLevelsLeft) {
  // Both levels hold a core: x1 and x2 exclude each other; x3 and -x3.
  IDManager ids;
  ids.top_id = 3;
  MSClauses hard{Level::clause({-1, -2}), Level::clause({1, 2, 3})};
  std::vector<MSClauses> soft{{Level::clause({1}), Level::clause({2})},
                              {Level::clause({3}), Level::clause({-3})}};
  std::vector<MSWeights> weights{{1, 1}, {1, 1}};
  DriverClauses owned{hard, soft};
  EngineOptions opts;
  RecordingExt driver(ids, hard, soft, weights, opts);
  testing::internal::CaptureStdout();
  const bool solved = driver.solve();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(solved) << out;
  EXPECT_EQ(ids.top_id, 3u) << "the driver draws from its own copy";
  ASSERT_EQ(driver.fixed.size(), 2u);
  uint64_t below = ids.top_id;  // every id up to here is taken
  for (std::size_t level = 0; level < 2; ++level) {
    const RecordingExt::Fixed& f = driver.fixed[level];
    ASSERT_FALSE(f.drawn.empty()) << "level " << level;
    for (LINT v : f.drawn) {
      EXPECT_GT(uint64_t(v), below) << "level " << level << " reuses " << v;
      EXPECT_LE(uint64_t(v), f.driver_top) << "level " << level;
    }
    // The largest id the level drew came back, and it covers what stayed in the hard clauses.
    EXPECT_EQ(f.driver_top, f.oracle_top) << "level " << level;
    EXPECT_GE(f.driver_top, uint64_t(f.largest_hard_var)) << "level " << level;
    below = f.driver_top;
  }
  EXPECT_GT(driver.fixed[0].largest_hard_var, 3)
      << "level 0 left its own variables in the hard clauses";
}

TEST(WMSAlgo, WeightProfilesReachTheOptimumOnOneOracle) {
  std::mt19937 rng(424242);
  for (const small_formula::WeightProfile& p : small_formula::weight_profiles())
    for (Algo a : {MSU1, MSU3, BINC, BINCB})
      for (bool stratify : {true, false})
        for (int rep = 0; rep < 30; ++rep) {
          Formula f = small_formula::random_formula(rng, 6, 5, 1, 8, true);
          for (std::size_t i = 0; i < f.levels[0].size(); ++i)
            f.levels[0][i].first = p.weight(rng, static_cast<int>(i));
          std::vector<LINT> best;
          bool feasible = small_formula::lex_optimum(f, best);
          Level lv(6);
          lv.take(f);
          std::unique_ptr<WMSAlgo> algo = make_algorithm(a, lv);
          AddedClauses added{*algo, lv.hard.size()};
          algo->stratify = stratify;
          const std::string what = std::string(p.name) + " algo " + std::to_string(a) +
                                   " stratify " + std::to_string(stratify) + " rep " +
                                   std::to_string(rep);
          uint8_t status = algo->solve();
          EXPECT_EQ(algo->oracle_builds, 1u) << what;
          expect_optimum(*algo, status, f, feasible, best, 6, what);
        }
}

// The clauses an algorithm makes for its constraints (at-most-one networks, cardinality
// networks, translated bounds) join the hard clauses in the order they were made, with and
// without --determ: in the order of their addresses they lay scattered in the oracle.
TEST(WMSAlgo, AddedConstraintsKeepCreationOrderWithAndWithoutDeterm) {
  struct EncodingGuard {
    int32_t saved = pb_encoding;
    ~EncodingGuard() { pb_encoding = saved; }
  } guard;
  for (Algo a : {MSU1, MSU3, BINC, PM2})
    for (bool weighted : {false, true}) {
      if (weighted && a == PM2) continue;  // pm2 refuses weighted levels
      // msu3's weighted bounds through sorting networks are translated as a whole.
      pb_encoding = weighted ? PB_ENC_SORTERS : guard.saved;
      std::vector<std::vector<std::vector<int>>> added_by_run;
      for (bool determ : {true, false}) {
        // Three overlapping clauses of ten, each wanting one of its variables false.
        Level lv(20);
        for (int first : {1, 6, 11}) {
          MSClause* c = new MSClause();
          for (int v = first; v < first + 10; ++v) c->push(to_ms_lit(-v));
          lv.hard.push_back(c);
        }
        for (int v = 1; v <= 20; ++v) lv.add_soft(weighted ? 1 + v % 3 : 1, {v});
        std::unique_ptr<WMSAlgo> algo = make_algorithm(a, lv, determ);
        AddedClauses added{*algo, lv.hard.size()};
        ASSERT_EQ(algo->solve(), MS_TRUE);
        std::vector<std::vector<int>> clauses;
        for (std::size_t i = lv.hard.size(); i < algo->hard_clauses.size(); ++i)
          clauses.push_back(lits_of(*algo->hard_clauses[i]));
        added_by_run.push_back(clauses);
      }
      const std::string what = "algo " + std::to_string(a) + (weighted ? " weighted" : "");
      EXPECT_GT(added_by_run[0].size(), 10u) << what;
      EXPECT_EQ(added_by_run[0], added_by_run[1]) << what;
    }
}

TEST(WMSAlgo, UnitCoreFixesEveryLiteralFalse) {
  Level lv(3);
  lv.add_hard({-1});
  lv.add_hard({-2});
  lv.add_soft(1, {1, 2});
  lv.add_soft(1, {3});
  WMSU1 algo(lv.hard, lv.soft, lv.weights, lv.ids, -1.0, false, false, false, false);
  ASSERT_EQ(algo.solve(), MS_TRUE);
  EXPECT_EQ(algo.cost, 1);
  EXPECT_EQ(algo.core_count, 0u);
  EXPECT_EQ(algo.active_soft, (std::vector<bool>{false, true}));
  // One unit per literal of the dropped clause, its blocking literal (4) included.
  std::vector<std::vector<int>> units;
  for (std::size_t i = lv.hard.size(); i < algo.hard_clauses.size(); ++i) {
    units.push_back(lits_of(*algo.hard_clauses[i]));
    delete algo.hard_clauses[i];
  }
  EXPECT_EQ(units, (std::vector<std::vector<int>>{{3}, {5}, {9}}));
}

TEST(WMSAlgo, EmptyLevelAndUnsatisfiableHardClauses) {
  {
    Level lv(2);
    lv.add_hard({1, 2});
    WMSU1 algo(lv.hard, lv.soft, lv.weights, lv.ids, -1.0, false, false, false, false);
    EXPECT_EQ(algo.top_weight, 1);
    EXPECT_FALSE(algo.weighted);
    EXPECT_EQ(algo.solve(), MS_TRUE);
    EXPECT_EQ(algo.cost, 0);
  }
  {
    Level lv(2);
    lv.add_hard({1});
    lv.add_hard({-1});
    lv.add_soft(3, {2});
    lv.add_soft(1, {-2});
    WMSU1 algo(lv.hard, lv.soft, lv.weights, lv.ids, -1.0, false, false, false, false);
    EXPECT_EQ(algo.solve(), MS_FALSE);
  }
}

TEST(WMSAlgo, RefineLowerBound) {
  Level weighted(1), plain(1);
  weighted.add_soft(1, {1});
  weighted.add_soft(2, {-1});
  plain.add_soft(1, {1});
  WMSU1 w(weighted.hard, weighted.soft, weighted.weights, weighted.ids, -1.0, false, false,
          false, false);
  WMSU1 p(plain.hard, plain.soft, plain.weights, plain.ids, -1.0, false, false, false, false);
  struct Row {
    MSWeights weights;
    LINT bound, want;
  };
  const Row rows[] = {
      {{3, 5}, 3, 5},
      {{3, 5}, 8, 9},
      {{3, 5}, 0, 3},
      {{}, 0, 1},
      {{70, 65, 200}, 135, 200},  // sums across 64-bit words
      {{64, 1}, 63, 64},
      {{1000000007, 3}, 10, 11},  // too large to enumerate: bound + 1
      {{LINT(1) << 62, LINT(1) << 62, LINT(1) << 62}, 5, 6},
  };
  for (const Row& r : rows) EXPECT_EQ(w.refine_lower_bound(r.weights, r.bound), r.want) << r.bound;
  EXPECT_EQ(p.refine_lower_bound(MSWeights{3, 5}, 3), 4);
}

TEST(WMSAlgo, ProgressLinesPadTheCost) {
  Level lv(2);
  lv.add_hard({-1});
  lv.add_soft(7, {1});
  lv.add_soft(992, {2});
  testing::internal::CaptureStdout();
  WMSU1 algo(lv.hard, lv.soft, lv.weights, lv.ids, -1.0, false, false, false, true);
  EXPECT_EQ(algo.cost_width, 5);
  ASSERT_EQ(algo.solve(), MS_TRUE);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "c current cost: 7    ; core size: 1\n"
                 "c solving loop finished; current cost: 7\n");
  for (std::size_t i = lv.hard.size(); i < algo.hard_clauses.size(); ++i)
    delete algo.hard_clauses[i];
}

// Pigeons into fewer holes: hard for MiniSat, so a SAT call runs long enough to be cut.
void pigeonhole(Level& lv, int holes) {
  auto var = [holes](int p, int h) { return LINT(p * holes + h + 1); };
  for (int p = 0; p <= holes; ++p) {
    MSClause* c = new MSClause();
    for (int h = 0; h < holes; ++h) c->push(to_ms_lit(var(p, h)));
    lv.hard.push_back(c);
  }
  for (int h = 0; h < holes; ++h)
    for (int p = 0; p <= holes; ++p)
      for (int q = p + 1; q <= holes; ++q) lv.add_hard({-var(p, h), -var(q, h)});
}

TEST(WMSAlgo, TimeLimitInterruptsTheSatCall) {
  for (double limit : {-0.5, 0.3}) {
    Level lv(12 * 11);
    pigeonhole(lv, 11);
    lv.add_soft(1, {1});
    WMSU1 algo(lv.hard, lv.soft, lv.weights, lv.ids, limit, false, false, false, false);
    testing::internal::CaptureStdout();
    double t0 = cpu_seconds();
    EXPECT_EQ(algo.solve(), MS_UNDEF) << limit;
    double used = cpu_seconds() - t0;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "c interrupted!\n") << limit;
    EXPECT_LT(used, 5.0) << limit;
  }
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(WMSAlgo, TimeLimitThreadThatCannotStartEndsTheRun) {
  auto run = [] {
    Level lv(2);
    lv.add_hard({1, 2});
    lv.add_soft(1, {-1});
    // Address space for the oracle but not for a thread stack: the thread cannot start, and a limit nobody
    // watches must not pass for one that holds. The default stack is made larger than
    // any stack glibc keeps cached from earlier threads, so the new thread needs fresh
    // memory.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, std::size_t(1) << 30);
    pthread_setattr_default_np(&attr);
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = pages * 4096 + (64 << 20);
    setrlimit(RLIMIT_AS, &limit);
    WMSU1 algo(lv.hard, lv.soft, lv.weights, lv.ids, 10.0, false, false, false, false);
    algo.solve();
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(1), "Failed to start the time-limit thread");
}
#endif

}  // namespace

// A call that leaves guards to the search must answer as the call under every
// assumption: a model that satisfies them all, or a conflict of assumed literals whose
// assumptions alone are unsatisfiable. Cases: a guard no model needs (left out for
// good), and a guard the first model falsifies while the hard clauses allow it true
// (brought in on the next try), each with the tries exhausted at once, after one, and
// never; then whole levels of every algorithm against the brute-force optimum.
TEST(WMSAlgo, CallsLeavingGuardsOutAnswerAsTheFullCall) {
  // x1 -> x2, x2 -> x3; soft -x3 (weight 1) and x1 (weight 1): one of them is false.
  for (int tries : {0, 1, 3}) {
    Level lv(3);
    lv.add_hard({-1, 2});
    lv.add_hard({-2, 3});
    lv.add_soft(1, {-3});
    lv.add_soft(1, {1});
    WMSU1 algo(lv.hard, lv.soft, lv.weights, lv.ids, -1.0, false, true, false, false);
    AddedClauses added{algo, lv.hard.size()};
    algo.lazy_assumptions = true;
    algo.lazy_tries = tries;
    const std::string what = "tries " + std::to_string(tries);
    ASSERT_EQ(algo.ask_sat_oracle(), MS_FALSE) << what;
    std::set<int> core;
    for (int i = 0; i < algo.sat_oracle->conflict.size(); ++i)
      core.insert(Minisat::var(algo.sat_oracle->conflict[i]));
    EXPECT_EQ(core, (std::set<int>{int(algo.blocking_vars[0]), int(algo.blocking_vars[1])})) << what;
    // Under the first assumption alone the call is satisfiable, and its model satisfies it.
    Minisat::vec<Minisat::Lit> one;
    one.push(algo.assumptions[0]);
    ASSERT_EQ(algo.ask_sat_oracle(one), MS_TRUE) << what;
    EXPECT_EQ(algo.sat_oracle->modelValue(one[0]), Minisat::lbool(uint8_t(MS_TRUE))) << what;
    ASSERT_EQ(algo.solve(), MS_TRUE) << what;
    EXPECT_EQ(algo.cost, 1) << what;
  }
  std::mt19937 rng(3434);
  for (int tries : {0, 1, 3})
    for (bool weighted : {false, true})
      for (int rep = 0; rep < 40; ++rep) {
        Formula f = small_formula::random_formula(rng, 7, 6, 1, 10, weighted, 5);
        std::vector<LINT> best;
        const bool feasible = small_formula::lex_optimum(f, best);
        for (Algo a : {MSU1, MSU3, BINC}) {
          Level lv(7);
          lv.take(f);
          std::unique_ptr<WMSAlgo> algo = make_algorithm(a, lv);
          AddedClauses added{*algo, lv.hard.size()};
          algo->lazy_assumptions = true;
          algo->lazy_tries = tries;
          const std::string what = "algo " + std::to_string(a) + " tries " + std::to_string(tries) +
                                   " weighted " + std::to_string(weighted) + " rep " + std::to_string(rep);
          expect_optimum(*algo, algo->solve(), f, feasible, best, 7, what);
        }
      }
}

// The oracle shrinks the cores it returns: on small formulas every try of the shrinking
// ends within its budget, so the first core is a minimal one (its clauses with the hard
// ones have no model, and each left out gives one), and every algorithm still reaches the
// optimum with shrinking and without.
TEST(WMSAlgo, MinimisedCoresAreMinimalCoresAndKeepTheOptimum) {
  std::mt19937 rng(3435);
  int shrunk = 0;
  for (bool weighted : {false, true})
    for (int rep = 0; rep < 60; ++rep) {
      Formula f = small_formula::random_formula(rng, 7, 8, 1, 12, weighted, 5);
      std::vector<LINT> best;
      const bool feasible = small_formula::lex_optimum(f, best);
      const small_formula::Level& softs = f.levels[0];
      // Whether the hard clauses and the soft clauses in subset have a common model.
      auto satisfiable = [&](const std::vector<uint64_t>& subset) {
        for (uint32_t x = 0; x < (1u << 7); ++x) {
          bool ok = small_formula::hard_ok(f, x);
          for (std::size_t k = 0; k < subset.size() && ok; ++k)
            ok = small_formula::satisfied(softs[subset[k]].second, x);
          if (ok) return true;
        }
        return false;
      };
      for (Algo a : {MSU1, MSU3, BINC, PM2})
        for (bool minimise : {true, false}) {
          if (a == PM2 && weighted) continue;
          Level lv(7);
          lv.take(f);
          std::unique_ptr<WMSAlgo> algo = make_algorithm(a, lv);
          AddedClauses added{*algo, lv.hard.size()};
          algo->minimise_cores = minimise;
          const std::string what = "algo " + std::to_string(a) + " minimise " + std::to_string(minimise) +
                                   " weighted " + std::to_string(weighted) + " rep " + std::to_string(rep);
          if (a == MSU1 && minimise && feasible) {
            if (algo->ask_sat_oracle() == MS_FALSE) {
              algo->calc_unsat_core();
              std::vector<uint64_t> core = algo->unsat_core;
              EXPECT_EQ(core.size(), static_cast<std::size_t>(algo->sat_oracle->conflict.size())) << what;
              EXPECT_FALSE(satisfiable(core)) << what;
              for (std::size_t k = 0; k < core.size(); ++k) {
                std::vector<uint64_t> rest = core;
                rest.erase(rest.begin() + static_cast<long>(k));
                EXPECT_TRUE(satisfiable(rest)) << what << " without core clause " << k;
              }
              if (core.size() > 1) ++shrunk;
            }
          }
          expect_optimum(*algo, algo->solve(), f, feasible, best, 7, what);
        }
    }
  // The table has cores of more than one clause to shrink.
  EXPECT_GT(shrunk, 10);
}

// The oracle's assumptions on one decision level or each on its own: every algorithm
// reaches the optimum either way, on unweighted and weighted levels (PM2 unweighted only),
// and the first core of a level is a core of the hard clauses.
TEST(WMSAlgo, OneLevelAssumptionsKeepTheOptimum) {
  std::mt19937 rng(5150);
  int cores = 0;
  for (bool weighted : {false, true})
    for (int rep = 0; rep < 50; ++rep) {
      Formula f = small_formula::random_formula(rng, 7, 6 + rep % 5, 1, 10, weighted, 6);
      std::vector<LINT> best;
      const bool feasible = small_formula::lex_optimum(f, best);
      for (Algo a : {MSU1, MSU3, BINC, BINCB, PM2})
        for (bool one_level : {true, false}) {
          if (a == PM2 && weighted) continue;
          Level lv(7);
          lv.take(f);
          std::unique_ptr<WMSAlgo> algo = make_algorithm(a, lv);
          AddedClauses added{*algo, lv.hard.size()};
          algo->set_one_level_assumptions(one_level);
          const std::string what = "algo " + std::to_string(a) + " one level " + std::to_string(one_level) +
                                   " weighted " + std::to_string(weighted) + " rep " + std::to_string(rep);
          if (algo->ask_sat_oracle() == MS_FALSE) {
            algo->calc_unsat_core();
            std::vector<uint64_t> core = algo->unsat_core;
            for (uint32_t x = 0; x < (1u << 7); ++x) {
              bool model = small_formula::hard_ok(f, x);
              for (std::size_t k = 0; k < core.size() && model; ++k)
                model = small_formula::satisfied(f.levels[0][core[k]].second, x);
              EXPECT_FALSE(model) << what << ": the first core has a model";
            }
            ++cores;
          }
          expect_optimum(*algo, algo->solve(), f, feasible, best, 7, what);
        }
    }
  EXPECT_GT(cores, 200);
}

// MSU1 on unweighted levels with the disjoint cores first and without: the same optimum
// and a model of it either way. More soft clauses than variables make the disjoint cores
// leave clauses to the loop after them, and the later cores overlap them.
TEST(WMSAlgo, UnweightedCorePhasesKeepTheOptimum) {
  std::mt19937 rng(5151);
  int cored = 0;
  for (int rep = 0; rep < 80; ++rep) {
    Formula f = small_formula::random_formula(rng, 7, 4 + rep % 4, 1, 12 + rep % 8, false, 6);
    std::vector<LINT> best;
    const bool feasible = small_formula::lex_optimum(f, best);
    for (bool phases : {true, false}) {
      Level lv(7);
      lv.take(f);
      std::unique_ptr<WMSAlgo> algo = make_algorithm(MSU1, lv);
      AddedClauses added{*algo, lv.hard.size()};
      static_cast<WMSU1&>(*algo).unweighted_phases = phases;
      const std::string what = "phases " + std::to_string(phases) + " rep " + std::to_string(rep);
      expect_optimum(*algo, algo->solve(), f, feasible, best, 7, what);
      EXPECT_EQ(algo->oracle_builds, 1u) << what;
      if (phases && feasible && algo->core_count > 1) ++cored;
    }
  }
  // The table meets levels of several cores.
  EXPECT_GT(cored, 20);
}

// The levels of unweighted formulas through the driver in the modes whose oracle keeps
// the assumptions on one level: each level's optimum is fixed for the next.
TEST(BMOWrapperOptimum, OneLevelModesFixEachLevelForTheNext) {
  std::mt19937 rng(616);
  for (EngineMode mode : {EngineMode::msu1, EngineMode::pm2})
    for (int rep = 0; rep < 40; ++rep) {
      Formula f = small_formula::random_formula(rng, 7, 5 + rep % 4, 2 + rep % 2, 8, false, 1);
      EngineOptions opts;
      opts.mode = mode;
      opts.deterministic = rep % 2 == 0;
      expect_optimal(f, opts, std::string(engine_mode_name(mode)) + " rep " + std::to_string(rep));
    }
}

// The phases a driver suggests only steer the search: a hint against the optimum (every
// variable true where the optimum wants them false) still gives the optimum and a model
// that reaches it.
TEST(WMSAlgo, PhaseHintsAgainstTheOptimumKeepIt) {
  Level lv(4);
  lv.add_hard({-1, -2});
  lv.add_hard({-3, -4});
  lv.add_soft(1, {-1});
  lv.add_soft(1, {-2});
  lv.add_soft(1, {-3});
  lv.add_soft(1, {-4});
  WMSU1 algo(lv.hard, lv.soft, lv.weights, lv.ids, -1.0, false, true, false, false);
  AddedClauses added{algo, lv.hard.size()};
  algo.set_phase_hints({Minisat::mkLit(1), Minisat::mkLit(2), Minisat::mkLit(3), Minisat::mkLit(4)});
  ASSERT_EQ(algo.solve(), MS_TRUE);
  EXPECT_EQ(algo.cost, 0);
  for (int v = 1; v <= 4; ++v) EXPECT_EQ(Minisat::toInt(algo.sat_oracle->model[v]), MS_FALSE) << v;
}
