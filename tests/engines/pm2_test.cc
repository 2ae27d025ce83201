// PM2 against brute force on random unweighted levels (both modes), the cover bookkeeping
// on hand-made cores, the at-least bounds of "pm2l", and the refusal of weighted levels,
// by the algorithm and, before any level is solved, by the level driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iostream>
#include <random>
#include <set>
#include <vector>

#include "support/driver_fixture.hh"
#include "support/small_formula.hh"
#include "engines/bmo_wrap.hh"
#include "engines/wms_pm2.hh"
#include "util/run_control.hh"

namespace {

// The clauses loaded once into MiniSat; each question fixes some literals by assumptions.
class Oracle {
public:
  Oracle(const MSClauses& clauses, uint64_t top_id) {
    while (static_cast<uint64_t>(solver_.nVars()) <= top_id) solver_.newVar();
    for (const MSClause* c : clauses) solver_.addClause(*c);
  }
  bool satisfiable(const std::vector<Minisat::Lit>& fixed) {
    Minisat::vec<Minisat::Lit> assumps;
    for (Minisat::Lit l : fixed) assumps.push(l);
    return solver_.solve(assumps);
  }

private:
  Minisat::Solver solver_;
};

// One unweighted level.
small_formula::Formula random_level(std::mt19937& rng) {
  small_formula::Formula lv;
  lv.nvars = 3 + rng() % 5;
  auto clause = [&](int max_len) {
    small_formula::Clause c;
    int len = 1 + rng() % max_len;
    for (int j = 0; j < len; ++j) {
      int v = 1 + rng() % lv.nvars;
      c.push_back(rng() % 2 ? v : -v);
    }
    std::sort(c.begin(), c.end());
    c.erase(std::unique(c.begin(), c.end()), c.end());
    return c;
  };
  // Many short soft clauses over few variables: cores overlap, so covers merge.
  int nhard = rng() % 5, nsoft = 2 + rng() % 12;
  for (int i = 0; i < nhard; ++i) lv.hard.push_back(clause(3));
  lv.levels.resize(1);
  small_formula::Level& soft = lv.levels[0];
  for (int i = 0; i < nsoft; ++i) soft.emplace_back(1, clause(i % 3 ? 1 : 2));
  // Half the levels also want all of a group of variables that exclude each other
  // pairwise: each later core there overlaps an earlier one.
  if (rng() % 2) {
    int first = 1 + rng() % lv.nvars, size = 3 + rng() % 3;
    std::vector<int> group;
    for (int k = 0; k < size; ++k) group.push_back(1 + (first + k - 1) % lv.nvars);
    for (size_t a = 0; a < group.size(); ++a) {
      soft.push_back({1, {group[a]}});
      for (size_t b = a + 1; b < group.size(); ++b) lv.hard.push_back({-group[a], -group[b]});
    }
  }
  return lv;
}

// Cover invariants after a solve: disjoint covers, every relaxation variable of a bounded
// core in exactly one of them, and exactly the covers' constraints among the hard clauses
// that came from at-most constraints still present.
void check_covers(const WPM2& pm2) {
  std::set<LINT> seen;
  for (const PM2Cover* c : pm2.covers) {
    EXPECT_TRUE(std::is_sorted(c->vars.begin(), c->vars.end()));
    for (LINT v : c->vars) EXPECT_TRUE(seen.insert(v).second) << "covers overlap at " << v;
    for (MSClause* cl : c->constraint_clauses)
      EXPECT_NE(std::find(pm2.hard_clauses.begin(), pm2.hard_clauses.end(), cl), pm2.hard_clauses.end());
  }
  std::set<LINT> in_cores;
  for (const auto* core : pm2.cores) in_cores.insert(core->begin(), core->end());
  EXPECT_EQ(seen, in_cores);
  LINT cores_in_covers = 0;
  for (const PM2Cover* c : pm2.covers) cores_in_covers += c->core_count;
  EXPECT_EQ(cores_in_covers, static_cast<LINT>(pm2.cores.size()));
}

// With the oracle's assumptions on one decision level and on levels of their own.
TEST(PM2, OptimumAndHardenedLevelOnRandomInstances) {
  for (bool one_level : {true, false}) {
    std::mt19937 rng(2024);
    int solved = 0, unsat = 0, with_merges = 0;
    // Sanitizer builds make the many SAT calls costly: the rounds are as many as the counts
    // below need.
    for (int round = 0; round < 300; ++round) {
      const bool atleast = round % 2 == 1;
      const small_formula::Formula lv = random_level(rng);
      MSClauses hard, soft;
      for (const small_formula::Clause& c : lv.hard) hard.push_back(make_clause(c));
      for (const auto& c : lv.levels[0]) soft.push_back(make_clause(c.second));
      MSWeights weights(soft.size(), 1);
      IDManager ids;
      ids.top_id = static_cast<uint64_t>(lv.nvars);
      WPM2 pm2(hard, soft, weights, ids, -1.0, false, round % 3 == 0, false, false, atleast);
      pm2.set_one_level_assumptions(one_level);
      // Most rounds take the disjoint cores first, as the program does; the rest go core by
      // core from the start.
      pm2.disjoint_first = round % 4 != 1;
      // A fifth of them stop each shrinking try at its second decision in a row without a
      // conflict: the tries keep their literals, and the cores stay cores.
      if (round % 5 == 2) pm2.minimise_try_streak = 1;
      uint8_t st = pm2.solve();
      std::vector<LINT> best;
      const LINT optimum = small_formula::lex_optimum(lv, best) ? best[0] : -1;
      SCOPED_TRACE(testing::Message() << "round " << round << " one level " << one_level);
      if (optimum < 0) {
        EXPECT_EQ(st, MS_FALSE);
        ++unsat;
      } else {
        ASSERT_EQ(st, MS_TRUE);
        EXPECT_EQ(pm2.cost, optimum);
        // One oracle for the whole level, whatever the cores and merges.
        EXPECT_EQ(pm2.oracle_builds, 1u);
        ++solved;
        check_covers(pm2);
        if (pm2.cores.size() > pm2.covers.size()) ++with_merges;
        // Harden as the level driver does: the algorithm's hard clauses plus every active
        // soft clause without its blocking literal. Every model of that, and only such,
        // costs exactly the optimum.
        MSClauses fixed = pm2.hard_clauses;
        std::vector<MSClause*> owned;
        for (size_t i = 0; i < pm2.soft_clauses.size(); ++i) {
          if (!pm2.active_soft[i]) continue;
          MSClause* c = new MSClause();
          MSClause s;
          pm2.full_clause(i, s);
          for (int j = 0; j < s.size(); ++j)
            if (Minisat::var(s[j]) != pm2.blocking_vars[i]) c->push(s[j]);
          fixed.push_back(c);
          owned.push_back(c);
        }
        int models = 0;
        Oracle oracle(fixed, pm2.id_manager.top_id);
        for (unsigned a = 0; a < (1u << lv.nvars); ++a) {
          std::vector<Minisat::Lit> assign;
          for (int v = 1; v <= lv.nvars; ++v) assign.push_back(Minisat::mkLit(v, !((a >> (v - 1)) & 1)));
          if (!oracle.satisfiable(assign)) continue;
          ++models;
          EXPECT_EQ(small_formula::cost(lv.levels[0], a), optimum) << "a model of the hardened level has another cost";
        }
        EXPECT_GT(models, 0);
        for (MSClause* c : owned) delete c;
      }
      for (MSClause* c : pm2.hard_clauses) delete c;  // the caller's and the added ones
      for (MSClause* c : pm2.soft_clauses) delete c;
    }
    EXPECT_GT(solved, 150);
    EXPECT_GT(unsat, 5);
    EXPECT_GT(with_merges, 15);
  }
}

// How many of vars may be true together under the clauses (the other variables free):
// the set of true-counts that some assignment of vars allows.
std::set<int> allowed_counts(const MSClauses& clauses, uint64_t top_id, const std::vector<LINT>& vars) {
  std::set<int> counts;
  Oracle oracle(clauses, top_id);
  for (unsigned a = 0; a < (1u << vars.size()); ++a) {
    std::vector<Minisat::Lit> assign;
    int n = 0;
    for (size_t i = 0; i < vars.size(); ++i) {
      bool t = (a >> i) & 1;
      n += t;
      assign.push_back(Minisat::mkLit(static_cast<int>(vars[i]), !t));
    }
    if (oracle.satisfiable(assign)) counts.insert(n);
  }
  return counts;
}

std::set<int> upto(int lo, int hi) {
  std::set<int> s;
  for (int i = lo; i <= hi; ++i) s.insert(i);
  return s;
}

// Hand-made cores on six soft clauses over variables 1..6 (no hard clauses), fed to the
// relaxation and bounding steps directly.
class PM2Covers : public testing::Test {
protected:
  void make(bool atleast) {
    for (int v = 1; v <= 6; ++v) soft.push_back(make_clause({v}));
    weights.assign(soft.size(), 1);
    ids.top_id = 6;
    pm2 = new WPM2(hard, soft, weights, ids, -1.0, false, true, false, false, atleast);
  }
  void core(const std::vector<uint64_t>& clauses) {
    pm2->unsat_core = clauses;
    pm2->relax_unsat_core();
    pm2->bound_unsat_cores(true);
  }
  LINT relax_var(uint64_t clause) {
    EXPECT_EQ(pm2->relax_lits[clause].size(), 1u);
    return Minisat::var(pm2->relax_lits[clause].back());
  }
  void TearDown() override {
    if (!pm2) return;
    for (MSClause* c : pm2->hard_clauses) delete c;
    for (MSClause* c : pm2->soft_clauses) delete c;
    delete pm2;
  }
  MSClauses hard, soft;
  MSWeights weights;
  IDManager ids;
  WPM2* pm2 = nullptr;
};

TEST_F(PM2Covers, MergeAndSeparateCovers) {
  make(false);
  core({0, 1, 2});
  ASSERT_EQ(pm2->covers.size(), 1u);
  PM2Cover* first = pm2->covers[0];
  EXPECT_EQ(first->vars, (std::vector<LINT>{relax_var(0), relax_var(1), relax_var(2)}));
  EXPECT_EQ(first->core_count, 1);
  EXPECT_EQ(pm2->relax_vars.size(), 3u);
  EXPECT_EQ(allowed_counts(pm2->hard_clauses, pm2->id_manager.top_id, first->vars), upto(0, 1));
  const MSClauses first_constraint = first->constraint_clauses;
  ASSERT_FALSE(first_constraint.empty());

  // Shares clause 2, adds clause 3: one relaxation variable more, covers merged.
  core({2, 3});
  EXPECT_EQ(pm2->relax_vars.size(), 4u);
  EXPECT_EQ(pm2->cores.back()->size(), 2u);
  ASSERT_EQ(pm2->covers.size(), 1u);
  PM2Cover* merged = pm2->covers[0];
  EXPECT_EQ(merged->vars.size(), 4u);
  EXPECT_EQ(merged->core_count, 2);
  // The first constraint is gone: without hard clauses of their own, the hard clauses
  // are exactly the constraints of the covers.
  EXPECT_EQ(pm2->hard_clauses, merged->constraint_clauses);
  EXPECT_EQ(allowed_counts(pm2->hard_clauses, pm2->id_manager.top_id, merged->vars), upto(0, 2));

  // A disjoint core gets a cover of its own; the merged cover keeps its constraint.
  const MSClauses kept = merged->constraint_clauses;
  core({4, 5});
  ASSERT_EQ(pm2->covers.size(), 2u);
  EXPECT_EQ(pm2->covers[0], merged);
  EXPECT_EQ(merged->constraint_clauses, kept);
  MSClauses both = kept;
  both.insert(both.end(), pm2->covers[1]->constraint_clauses.begin(), pm2->covers[1]->constraint_clauses.end());
  EXPECT_EQ(pm2->hard_clauses, both);
  EXPECT_EQ(pm2->covers[1]->core_count, 1);
  EXPECT_EQ(allowed_counts(pm2->hard_clauses, pm2->id_manager.top_id, pm2->covers[1]->vars), upto(0, 1));

  // A core across both covers merges all three into one.
  core({0, 5});
  ASSERT_EQ(pm2->covers.size(), 1u);
  EXPECT_EQ(pm2->covers[0]->vars.size(), 6u);
  EXPECT_EQ(pm2->covers[0]->core_count, 4);
  EXPECT_EQ(allowed_counts(pm2->hard_clauses, pm2->id_manager.top_id, pm2->covers[0]->vars), upto(0, 4));
}

TEST_F(PM2Covers, AtLeastBoundsGrowWithContainedCores) {
  make(true);
  core({0, 1});
  std::vector<LINT> a = *pm2->cores[0];
  EXPECT_EQ(allowed_counts(pm2->hard_clauses, pm2->id_manager.top_id, a), upto(1, 1));
  core({2, 3});
  // Contains both earlier cores: at least 3 of its 5 variables true.
  core({0, 1, 2, 3, 4});
  std::vector<LINT> big = *pm2->cores[2];
  ASSERT_EQ(big.size(), 5u);
  std::set<int> counts = allowed_counts(pm2->hard_clauses, pm2->id_manager.top_id, big);
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(*counts.begin(), 3);
  // The at-most side, with three cores merged, stops it at 3.
  EXPECT_EQ(*counts.rbegin(), 3);
}

void build_weighted_pm2() {
  MSClauses hard, soft = {make_clause({1}), make_clause({-1})};
  MSWeights weights = {1, 2};
  IDManager ids;
  ids.top_id = 1;
  WPM2 pm2(hard, soft, weights, ids, -1.0, false, false, false, false);
}

TEST(PM2Errors, WeightedLevelEndsTheRun) {
  EXPECT_EXIT(build_weighted_pm2(), testing::ExitedWithCode(1),
              "^Error! Currently the WPM2 algorithm is not supported.\n$");
}

// The level driver over the formula in a pm2 mode, standard output sent to standard
// error, so that the refusal's message must be all that the run writes.
void solve_with_output_on_stderr(const small_formula::Formula& f, EngineOptions options) {
  fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  IDManager ids;
  ids.top_id = static_cast<uint64_t>(f.nvars);
  BMOWrapper wrapper(ids, options);
  small_formula::feed(wrapper, f);
  wrapper.solve();
  std::cout << "solved" << std::endl;
  end_run(0);
}

// A weighted level among those PM2 would solve is refused before any level prints its
// optimum; one that the approximation takes is not PM2's.
TEST(PM2Errors, WeightedLevelIsRefusedBeforeAnyLevelIsSolved) {
  small_formula::Formula f;
  f.nvars = 2;
  f.hard = {{-1, -2}};
  const small_formula::Level unweighted = {{1, {1}}, {1, {2}}};
  const small_formula::Level weighted = {{1, {1}}, {3, {2}}};
  const char* const refused = "^Error! Currently the WPM2 algorithm is not supported.\n$";
  struct Case {
    const char* name;
    EngineMode mode;
    std::vector<small_formula::Level> levels;
    int approx;
    const char* stderr_text;
  } cases[] = {
      {"pm2, weighted second level", EngineMode::pm2, {unweighted, weighted}, 0, refused},
      {"pm2l, weighted second level", EngineMode::pm2l, {unweighted, weighted}, 0, refused},
      {"pm2, weighted first level", EngineMode::pm2, {weighted, unweighted}, 0, refused},
      {"pm2l, weighted last of three", EngineMode::pm2l, {unweighted, unweighted, weighted}, 0, refused},
      {"pm2, weighted level approximated", EngineMode::pm2, {unweighted, weighted}, 1,
       "^s OPTIMUM FOUND\no 1\nsolved\n$"},
      {"pm2l, unweighted levels", EngineMode::pm2l, {unweighted, unweighted}, 0,
       "^s OPTIMUM FOUND\no 1\ns OPTIMUM FOUND\no 1\nsolved\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.levels = c.levels;
    EngineOptions options;
    options.mode = c.mode;
    options.approx_levels = c.approx;
    options.use_pellix_lib = true;  // the approximated level gets no enumerator run
    EXPECT_EXIT(solve_with_output_on_stderr(f, options), testing::ExitedWithCode(c.stderr_text == refused ? 1 : 0),
                c.stderr_text);
  }
}

}  // namespace
