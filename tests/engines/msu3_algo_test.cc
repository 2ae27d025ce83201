// WMSU3 and WBinC on small formulas against the brute-force optimum: the cost, the
// model, and what the level leaves behind for the next one (every model of the hard
// clauses it hands on, with the level's soft clauses hardened, costs the optimum).
#include <gtest/gtest.h>
#include <minisat/core/Solver.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "engines/wms_binc.hh"
#include "engines/wms_msu3.hh"
#include "support/small_formula.hh"

namespace {

typedef Minisat::vec<Minisat::Lit> Cl;

// A formula here has one level (none: no soft clauses).
using small_formula::Formula;

Minisat::Lit lit(int l) { return Minisat::mkLit(l > 0 ? l : -l, l < 0); }

std::vector<Cl*> make_clauses(const std::vector<std::vector<int>>& cls) {
  std::vector<Cl*> out;
  for (const auto& c : cls) {
    Cl* v = new Cl();
    for (int l : c) v->push(lit(l));
    out.push_back(v);
  }
  return out;
}

// Cost of assignment x (bit v-1 = variable v), -1 when a hard clause fails.
LINT cost_of(const Formula& f, unsigned x) {
  if (!small_formula::hard_ok(f, x)) return -1;
  return f.levels.empty() ? 0 : small_formula::cost(f.levels[0], x);
}

// The level's optimum, -1 when the hard clauses fail.
LINT optimum(const Formula& f) {
  std::vector<LINT> best;
  if (!small_formula::lex_optimum(f, best)) return -1;
  return best.empty() ? 0 : best[0];
}

enum Mode { MSU3, BINC, BINCB };
const char* mode_name(Mode m) { return m == MSU3 ? "msu3" : m == BINC ? "binc" : "bincb"; }

struct LevelRun {
  std::vector<Cl*> hard, soft;
  MSWeights weights;
  IDManager ids;
  std::unique_ptr<WMSU3> algo;
  char status = 0;
  ~LevelRun() {
    // The algorithm frees none of the clause objects its lists point to.
    std::vector<Cl*> all = algo ? algo->hard_clauses : hard;
    algo.reset();
    for (Cl* c : all) delete c;
    for (Cl* c : soft) delete c;
  }
};

// Which codes of the bound the weighted search uses, and the conflicts of a call's first
// turn (1 makes the codes take over from each other all the time).
// With deepen off the search starts right after the first phase.
struct Codes {
  WMSU3::BoundChoice choice = WMSU3::BOTH_BOUNDS;
  uint64_t budget_unit = 256;
  bool deepen = true;
  double deep_share = 1.0;  // 0: the second phase's calls get budget_unit conflicts
  uint64_t deep_core_limit = std::numeric_limits<uint64_t>::max();
  // The oracle's assumptions on one decision level (the default) or each on its own.
  bool one_level = true;
  // Unweighted levels through both core phases too (the default), or the bound alone.
  bool unweighted_phases = true;
  std::string what() const {
    return std::string(choice == WMSU3::PLAIN_BOUND    ? " plain bound"
                       : choice == WMSU3::EXCESS_BOUND ? " excess bound"
                       : budget_unit == 1              ? " both bounds, short turns"
                                                       : "") +
           (deepen ? "" : ", no second phase") + (deep_share == 0.0 ? ", second phase cut" : "") +
           (deep_core_limit < 100 ? ", second phase stops after " + std::to_string(deep_core_limit) + " cores" : "") +
           (one_level ? "" : ", assumptions each on a level") +
           (unweighted_phases ? "" : ", unweighted levels without the core phases");
  }
};

void start(LevelRun& r, const Formula& f, Mode m, bool calc_lb, double limit = -1.0,
           bool verbose = false, Codes codes = Codes()) {
  r.hard = make_clauses(f.hard);
  std::vector<std::vector<int>> soft;
  if (!f.levels.empty())
    for (const auto& c : f.levels[0]) {
      soft.push_back(c.second);
      r.weights.push_back(c.first);
    }
  r.soft = make_clauses(soft);
  r.ids.top_id = static_cast<uint64_t>(f.nvars);
  if (m == MSU3)
    r.algo.reset(new WMSU3(r.hard, r.soft, r.weights, r.ids, limit, calc_lb, true, false, verbose));
  else
    r.algo.reset(new WBinC(r.hard, r.soft, r.weights, r.ids, limit, calc_lb, m == BINCB, true,
                           false, verbose));
  r.algo->bound_choice = codes.choice;
  r.algo->budget_unit = codes.budget_unit;
  r.algo->deepen = codes.deepen;
  r.algo->deep_share = codes.deep_share;
  r.algo->deep_core_limit = codes.deep_core_limit;
  r.algo->set_one_level_assumptions(codes.one_level);
  r.algo->unweighted_phases = codes.unweighted_phases;
}

// The hard clauses the next level would get: the active soft clauses without their
// blocking literal, then every hard clause of the algorithm.
void load_next_level(const WMSU3& a, Minisat::Solver& s) {
  while (s.nVars() <= static_cast<int>(a.id_manager.top_id)) s.newVar();
  for (size_t i = 0; i < a.soft_clauses.size(); ++i) {
    if (!a.active_soft[i]) continue;
    Minisat::vec<Minisat::Lit> full, c;
    a.full_clause(i, full);
    for (int j = 0; j < full.size(); ++j)
      if (Minisat::var(full[j]) != a.blocking_vars[i]) c.push(full[j]);
    s.addClause(c);
  }
  for (Cl* c : a.hard_clauses) {
    Minisat::vec<Minisat::Lit> copy;
    c->copyTo(copy);
    s.addClause(copy);
  }
}

// Assumptions fixing variables 1..n to the bits of x.
void assignment(int n, unsigned x, Minisat::vec<Minisat::Lit>& as) {
  for (int v = 1; v <= n; ++v) as.push(Minisat::mkLit(v, !((x >> (v - 1)) & 1)));
}

// Runs the algorithm and checks it against the brute force; returns the optimum.
void check(const Formula& f, Mode m, bool calc_lb, const std::string& what, Codes codes = Codes()) {
  SCOPED_TRACE(what + codes.what() + " mode " + mode_name(m) + (calc_lb ? " --calc-lb" : ""));
  LINT opt = optimum(f);
  LevelRun r;
  start(r, f, m, calc_lb, -1.0, false, codes);
  char status = r.algo->solve();
  if (opt < 0) {
    EXPECT_EQ(1, status);
    return;
  }
  ASSERT_EQ(0, status);
  EXPECT_EQ(opt, r.algo->cost);
  // The model of the original variables reaches the optimum.
  unsigned x = 0;
  for (int v = 1; v <= f.nvars; ++v)
    if (r.algo->sat_oracle->model[v] == Minisat::lbool(uint8_t(0))) x |= 1u << (v - 1);
  EXPECT_EQ(opt, cost_of(f, x));
  // What stays after the level: the caller's hard clauses first, and only assignments of
  // the optimum's cost can be extended to a model.
  ASSERT_GE(r.algo->hard_clauses.size(), r.hard.size());
  for (size_t i = 0; i < r.hard.size(); ++i) EXPECT_EQ(r.hard[i], r.algo->hard_clauses[i]);
  Minisat::Solver next;
  load_next_level(*r.algo, next);
  int allowed = 0;
  for (unsigned y = 0; y < (1u << f.nvars); ++y) {
    Minisat::vec<Minisat::Lit> as;
    assignment(f.nvars, y, as);
    if (!next.solve(as)) continue;
    ++allowed;
    EXPECT_EQ(opt, cost_of(f, y)) << "assignment " << y << " passes to the next level";
  }
  EXPECT_GT(allowed, 0);
  Minisat::vec<Minisat::Lit> found;
  assignment(f.nvars, x, found);
  EXPECT_TRUE(next.solve(found)) << "the model found is not among those handed on";
}

// How the weights of a random formula are drawn.
enum Weights { UNIT, SMALL, DISTINCT, EQUAL, ONE_HUGE };

Formula random_formula(std::mt19937& rng, Weights profile) {
  Formula f;
  f.nvars = 3 + rng() % 5;
  auto rlit = [&] {
    int v = 1 + rng() % f.nvars;
    return (rng() & 1) ? v : -v;
  };
  int nh = rng() % 5, ns = 2 + rng() % 8;
  for (int i = 0; i < nh; ++i) {
    std::vector<int> c;
    for (int k = 2 + rng() % 2; k > 0; --k) c.push_back(rlit());
    f.hard.push_back(c);
  }
  static const LINT ws[] = {1, 2, 3, 5, 8, 13, 40};
  f.levels.resize(1);
  for (int i = 0; i < ns; ++i) {
    std::vector<int> c;
    for (int k = 1 + rng() % 2; k > 0; --k) c.push_back(rlit());
    LINT w = 1;
    switch (profile) {
      case UNIT: break;
      case SMALL: w = ws[rng() % 7]; break;
      case DISTINCT: w = 1 + static_cast<LINT>(rng() % 5000); break;
      case EQUAL: w = 6; break;  // weighted, all the same
      case ONE_HUGE: w = i == 0 ? (LINT(1) << 40) : 1 + static_cast<LINT>(rng() % 4); break;
    }
    f.levels[0].emplace_back(w, c);
  }
  return f;
}

const Mode kModes[] = {MSU3, BINC, BINCB};

TEST(Msu3BinC, RandomFormulasReachTheBruteForceOptimum) {
  std::mt19937 rng(20261215);
  const Weights profiles[] = {UNIT, SMALL, DISTINCT, EQUAL, ONE_HUGE};
  for (int i = 0; i < 300; ++i) {
    Formula f = random_formula(rng, profiles[i % 5]);
    for (Mode m : kModes)
      for (bool lb : {false, true})
        for (bool phases : {true, false}) {
          Codes codes;
          codes.unweighted_phases = phases;
          check(f, m, lb, "random formula " + std::to_string(i), codes);
        }
  }
}

// Hand-made levels where a careless bound goes wrong.
TEST(Msu3BinC, FixturesReachTheOptimum) {
  struct Row {
    const char* what;
    Formula f;
  };
  std::vector<Row> rows;
  {
    // x and -x weigh 5 each, y weighs 1 and is forced false: optimum 6. A refinement
    // over the earlier relaxation weights only would jump from 5 to 10.
    Formula f;
    f.nvars = 2;
    f.hard = {{-2, -1}, {-2, 1}};
    f.levels = {{{5, {1}}, {5, {-1}}, {1, {2}}}};
    rows.push_back({"light clause after heavy core", f});
  }
  {
    // No soft clauses: cost 0.
    Formula f;
    f.nvars = 2;
    f.hard = {{1, 2}};
    rows.push_back({"no soft clauses", f});
  }
  {
    // Unsatisfiable hard clauses.
    Formula f;
    f.nvars = 1;
    f.hard = {{1}, {-1}};
    f.levels = {{{3, {1}}}};
    rows.push_back({"unsatisfiable hard clauses", f});
  }
  {
    // Every soft clause must be falsified: the cost is the whole weight sum.
    Formula f;
    f.nvars = 3;
    f.hard = {{-1}, {-2}, {-3}};
    f.levels = {{{7, {1}}, {1, {2}}, {30, {3}}, {2, {1, 2}}}};
    rows.push_back({"all falsified", f});
  }
  {
    // Three pairwise exclusive unit clauses, unweighted: cost 2.
    Formula f;
    f.nvars = 3;
    f.hard = {{-1, -2}, {-1, -3}, {-2, -3}};
    f.levels = {{{1, {1}}, {1, {2}}, {1, {3}}}};
    rows.push_back({"at most one of three", f});
  }
  for (const Row& row : rows)
    for (Mode m : kModes)
      for (bool lb : {false, true})
        for (bool phases : {true, false}) {
          Codes codes;
          codes.unweighted_phases = phases;
          check(row.f, m, lb, row.what, codes);
        }
}

// Levels like the size criteria's: heavy weights of many magnitudes, and enough clauses
// that the first phase ends above the optimum, below it, or on it.
struct SizeRow {
  const char* what;
  int min_vars, max_soft;
  std::function<LINT(std::mt19937&)> weight;
};

const SizeRow kSizeRows[] = {
    {"sizes", 7, 14, [](std::mt19937& rng) { return (LINT(1) << (rng() % 14)) + LINT(rng() % 50); }},
    {"near equal", 6, 12, [](std::mt19937& rng) { return LINT(1000 + rng() % 9); }},
    {"few magnitudes", 6, 14, [](std::mt19937& rng) { return LINT(rng() % 2 ? 3 : 200) + LINT(rng() % 3); }},
    {"unweighted", 7, 14, [](std::mt19937&) { return LINT(1); }},
};

// Package-like: implications and conflicts between variables, each variable wanted or
// unwanted by a soft unit, and a few soft pairs.
Formula size_formula(std::mt19937& rng, const SizeRow& row) {
  Formula f;
  f.nvars = row.min_vars + static_cast<int>(rng() % 4);
  auto rlit = [&] {
    int v = 1 + static_cast<int>(rng() % f.nvars);
    return (rng() & 1) ? v : -v;
  };
  for (int h = f.nvars + static_cast<int>(rng() % f.nvars); h > 0; --h) {
    int a = 1 + static_cast<int>(rng() % f.nvars), b = 1 + static_cast<int>(rng() % f.nvars);
    if (a == b) continue;
    f.hard.push_back({-a, rng() % 2 ? b : -b});
  }
  f.levels.resize(1);
  for (int v = 1; v <= f.nvars; ++v) {
    const int l = rng() % 3 ? v : -v;  // drawn before the weight
    f.levels[0].push_back({row.weight(rng), {l}});
  }
  for (int k = static_cast<int>(rng() % (row.max_soft - f.nvars + 1)); k > 0; --k) {
    const int a = rlit(), b = rlit();
    f.levels[0].push_back({row.weight(rng), {a, b}});
  }
  return f;
}

// Without the second phase the search runs on the excess over the first phase's cores; the
// last row's weights make every residue and core term heavier than most gaps, so terms are
// fixed and clauses hardened by the gap.
TEST(Msu3BinC, ExcessOverTheFirstPhaseReachesTheOptimum) {
  std::mt19937 rng(5150);
  int excess_runs = 0, above_first = 0;
  uint64_t handed = 0;
  for (const SizeRow& row : kSizeRows)
    for (int i = 0; i < 100; ++i) {
      Formula f = size_formula(rng, row);
      Codes excess_only, plain_only, short_turns;
      excess_only.choice = WMSU3::EXCESS_BOUND;
      plain_only.choice = WMSU3::PLAIN_BOUND;
      short_turns.budget_unit = 1;
      for (Codes* c : {&excess_only, &plain_only, &short_turns}) {
        c->deepen = false;
        // MiniSat's own order meets larger cores: the counts below need its longer searches.
        c->one_level = false;
      }
      for (Mode m : kModes) {
        const std::string what = std::string(row.what) + " " + std::to_string(i);
        for (Codes codes : {Codes(), excess_only, plain_only, short_turns})
          for (bool one_level : {true, false}) {
            codes.one_level = one_level;
            check(f, m, false, what, codes);
          }
        LevelRun turns;
        start(turns, f, m, false, -1.0, false, short_turns);
        if (turns.algo->solve() == 0) handed += turns.algo->turns_handed;
        LevelRun r;
        start(r, f, m, false, -1.0, false, excess_only);
        if (r.algo->solve() != 0 || !r.algo->excess) continue;
        ++excess_runs;
        if (r.algo->cost > r.algo->bound_offset()) ++above_first;
      }
    }
  // The rows are drawn so that the search over the excess runs, and not only at excess 0.
  EXPECT_GT(excess_runs, 120);
  EXPECT_GT(above_first, 100);
  // With turns of one conflict the codes hand calls over to each other.
  EXPECT_GT(handed, 100u);
}

// The second phase's cores over the excess terms: on its own it reaches the optimum, and
// stopped by a budget of one conflict a call it hands the search its cost, its model and
// the terms with the weights left to them (also to the plain code and to both in turn).
TEST(Msu3BinC, SecondPhaseReachesTheOptimumOrHandsOver) {
  std::mt19937 rng(8080);
  int deep_runs = 0, closed = 0, handed_over = 0, stopped = 0;
  for (const SizeRow& row : kSizeRows)
    for (int i = 0; i < 100; ++i) {
      Formula f = size_formula(rng, row);
      Codes deep, cut, cut_excess, cut_short;
      deep.choice = WMSU3::EXCESS_BOUND;
      cut.deep_share = cut_excess.deep_share = cut_short.deep_share = 0.0;
      cut.budget_unit = cut_excess.budget_unit = 1;
      cut_excess.choice = WMSU3::EXCESS_BOUND;
      cut_short.budget_unit = 1;
      cut_short.deep_share = 0.0;
      // MiniSat's own order meets larger cores: the counts below need its longer searches.
      for (Codes* c : {&deep, &cut, &cut_excess, &cut_short}) c->one_level = false;
      for (Mode m : kModes) {
        const std::string what = std::string(row.what) + " " + std::to_string(i);
        for (Codes codes : {deep, cut, cut_excess, cut_short})
          for (bool one_level : {true, false}) {
            codes.one_level = one_level;
            check(f, m, false, what, codes);
          }
        // Stopped after a few cores, its counters hand the search every count up to the gap.
        for (uint64_t limit : {1, 2, 3, 5}) {
          Codes stop = deep;
          stop.deep_core_limit = limit;
          check(f, m, false, what, stop);
          LevelRun s;
          start(s, f, m, false, -1.0, false, stop);
          if (s.algo->solve() == 0 && s.algo->deep_budget_out) ++stopped;
        }
        LevelRun r;
        start(r, f, m, false, -1.0, false, deep);
        if (r.algo->solve() != 0) continue;
        if (r.algo->deep_cores > 0) ++deep_runs;
        // Closed: the search started at the optimum, with nothing left above the cores.
        if (r.algo->deep_cores > 0 && r.algo->cost == r.algo->bound_offset()) ++closed;
        LevelRun c;
        start(c, f, m, false, -1.0, false, cut);
        if (c.algo->solve() == 0 && c.algo->deep_budget_out) ++handed_over;
      }
    }
  EXPECT_GT(deep_runs, 100);
  EXPECT_GT(closed, 100);
  EXPECT_GT(handed_over, 30) << handed_over;
  EXPECT_GT(stopped, 60) << stopped;
}

TEST(BinC, ProbeCostStaysInsideTheInterval) {
  struct Row {
    bool ratio;
    uint32_t sat, unsat;
    LINT lb, ub, probe;
  };
  const Row rows[] = {
      {false, 1, 1, -1, 9, 4},   // the middle: -1 + 10 * 0.5
      {true, 2, 3, 2, 12, 8},    // 2 + 10 * 0.6
      {true, 3, 1, -1, 2, 0},    // -1 + 3 * 0.25 = -0.25 truncates to 0
      {true, 1, 1, -1, 1, 0},    // -1 + 2 * 0.5 = 0
      {true, 9, 1, 5, 7, 5},     // 5 + 2 * 0.1 = 5.2: the probe may sit on lb
      {true, 1, 40, 5, 7, 6},    // ratio near 1: 6.95, still below ub
  };
  Formula f;
  f.nvars = 1;
  f.levels = {{{1, {1}}}};
  for (const Row& row : rows) {
    LevelRun r;
    start(r, f, row.ratio ? BINCB : BINC, false);
    auto& b = static_cast<WBinC&>(*r.algo);
    b.sat_calls = row.sat;
    b.unsat_calls = row.unsat;
    b.lb = row.lb;
    b.ub = row.ub;
    EXPECT_EQ(row.probe, b.get_updated_midcost())
        << "lb " << row.lb << " ub " << row.ub << " sat " << row.sat << " unsat " << row.unsat;
  }
}

// Unweighted: x1..x4 pairwise exclusive, optimum 3.
Formula exclusive_four() {
  Formula f;
  f.nvars = 4;
  for (int a = 1; a <= 4; ++a)
    for (int b = a + 1; b <= 4; ++b) f.hard.push_back({-a, -b});
  f.levels = {{{1, {1}}, {1, {2}}, {1, {3}}, {1, {4}}}};
  return f;
}

// Both searches print a line per call. With the core phases on the unweighted level too,
// binc and bincb print those of the first phase (MSU3's) before their probes, as they do on
// a weighted level; here the phases close the level and no probe is needed.
TEST(Msu3BinC, ProgressLines) {
  const std::regex msu3_line("c current cost: [0-9]+ *; core size: [0-9]+");
  const std::regex probe_line(
      "c current cost: [0-9]+ *;( UB: [0-9]+| LB: -?[0-9]+; core size: [0-9]+)");
  for (Mode m : kModes)
    for (bool phases : {false, true}) {
      SCOPED_TRACE(std::string(mode_name(m)) + (phases ? " with the core phases" : ""));
      LevelRun r;
      Codes codes;
      codes.unweighted_phases = phases;
      start(r, exclusive_four(), m, false, -1.0, true, codes);
      testing::internal::CaptureStdout();
      ASSERT_EQ(0, r.algo->solve());
      std::string out = testing::internal::GetCapturedStdout();
      std::vector<std::string> lines;
      for (size_t p = 0, q; p < out.size(); p = q + 1) {
        q = out.find('\n', p);
        ASSERT_NE(std::string::npos, q) << "unfinished line in: " << out;
        lines.push_back(out.substr(p, q - p));
      }
      ASSERT_GE(lines.size(), 2u) << out;
      EXPECT_EQ("c solving loop finished; current cost: 3", lines.back());
      bool ub_seen = false;
      for (size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i], m == MSU3 || phases ? msu3_line : probe_line)) << lines[i];
        // top_weight 5 has one digit: the cost field is two characters wide.
        EXPECT_EQ(';', lines[i][18]) << lines[i];
        ub_seen |= lines[i].find(" UB: 3") != std::string::npos;
      }
      if (m != MSU3 && !phases) {
        EXPECT_TRUE(ub_seen) << out;
      }
    }
}

TEST(Msu3BinC, TimeLimitInterruptsTheFirstCall) {
  for (Mode m : kModes) {
    SCOPED_TRACE(mode_name(m));
    LevelRun r;
    start(r, exclusive_four(), m, false, -1e9);
    testing::internal::CaptureStdout();
    EXPECT_EQ(2, r.algo->solve());
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("c interrupted!\n"));
  }
}

}  // namespace
