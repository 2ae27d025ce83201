#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <string>

#include "support/small_formula.hh"
#include "rodozo/rodozo_weighted.hh"

using namespace Rodozo;
using Instance = small_formula::Formula;

namespace {

int32_t code(int lit) { return lit > 0 ? 2 * lit : 1 - 2 * lit; }

LitVec codes(const small_formula::Clause& c) {
  LitVec out;
  for (int l : c) out.push_back(code(l));
  return out;
}

Clauses hard_of(const Instance& in) {
  Clauses out;
  for (const auto& c : in.hard) out.push_back(codes(c));
  return out;
}

WeightedClauses soft_of(const small_formula::Level& soft) {
  WeightedClauses out;
  for (const auto& c : soft) out.emplace_back(c.first, codes(c.second));
  return out;
}

// The engine's lower bound and the model it holds are both the brute-force optimum `best`.
void expect_optimum(RodozoWeighted& s, const Instance& in, int nvars, LINT best) {
  EXPECT_EQ(s.lower_bound, best);
  Model m;
  s.get_model_original(m);
  ASSERT_EQ(m.size(), nvars + 1);
  uint32_t a = 0;
  for (int v = 1; v <= nvars; ++v)
    if (m[v] == l_True) a |= 1u << (v - 1);
  EXPECT_TRUE(small_formula::hard_ok(in, a));
  EXPECT_EQ(small_formula::cost(in.levels[0], a), best);
}

// Whether the clauses hold under `forced` (literal codes fixed by assumption) for some
// values of the other variables.
bool consistent(const Clauses& clauses, int top, const LitVec& forced) {
  Minisat::Solver s;
  new_variables(s, top);
  add_all(s, clauses);
  Minisat::vec<Minisat::Lit> assumptions;
  for (int32_t l : forced) assumptions.push(Minisat::toLit(l));
  return s.solve(assumptions);
}

TEST(BitWise, AllowsExactlyTheAssignmentsWithAtMostOneTrue) {
  for (int n = 0; n <= 9; ++n) {
    SCOPED_TRACE("n = " + std::to_string(n));
    std::vector<int32_t> vars;
    for (int i = 1; i <= n; ++i) vars.push_back(i);
    Clauses clauses;
    BitWise enc(clauses, vars, n);
    enc.initialize();
    enc.encode();
    size_t k = 0;
    while ((n >> k) != 0) ++k;
    ASSERT_EQ(enc.bits.size(), k);
    EXPECT_EQ(enc.top, n + int(k));
    EXPECT_EQ(clauses.size(), n * k + (k ? (size_t(1) << k) - n : 0));
    for (uint32_t a = 0; a < (uint32_t(1) << n); ++a) {
      LitVec forced;
      for (int i = 0; i < n; ++i) forced.push_back((a >> i) & 1 ? pos_lit(i + 1) : neg_lit(i + 1));
      EXPECT_EQ(consistent(clauses, enc.top, forced), __builtin_popcount(a) <= 1) << "assignment " << a;
    }
  }
}

TEST(BitWise, ClausesAndOrderForTwoVariables) {
  std::vector<int32_t> vars = {5, 9};
  Clauses clauses;
  BitWise enc(clauses, vars, 10);
  enc.initialize();
  enc.encode();
  ASSERT_EQ(enc.bits, (std::vector<int32_t>{11, 12}));
  const int32_t x0 = 5, x1 = 9, b0 = 11, b1 = 12;
  const Clauses expected = {
      {neg_lit(x0), neg_lit(b0)}, {neg_lit(x0), neg_lit(b1)},
      {neg_lit(x1), pos_lit(b0)}, {neg_lit(x1), neg_lit(b1)},
      {pos_lit(b0), neg_lit(b1)},   // code 2 excluded
      {neg_lit(b0), neg_lit(b1)}};  // code 3 excluded
  EXPECT_EQ(clauses, expected);
}

TEST(BitWise, OneVariableGetsOneBitThatIsForcedFalse) {
  std::vector<int32_t> vars = {3};
  Clauses clauses;
  BitWise enc(clauses, vars, 3);
  enc.initialize();
  enc.encode();
  EXPECT_EQ(clauses, (Clauses{{neg_lit(3), neg_lit(4)}, {neg_lit(4)}}));
}

TEST(RodozoWeighted, SelectorsAreAppendedNegatedAfterTheProblemVariables) {
  RodozoWeighted s(3, {}, {{4, {code(1)}}, {2, {code(-2), code(3)}}});
  EXPECT_EQ(s.top, 5);
  EXPECT_EQ(s.selectors, (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(s.soft_clauses[1].second, (LitVec{code(-2), code(3), neg_lit(5)}));
  EXPECT_EQ(s.selector_index.at(5), 1u);
}

// The optimum and model agree with trying every assignment, over random instances with
// unit, binary and ternary clauses, equal and unequal weights, and unsatisfiable hard parts.
TEST(RodozoWeighted, MatchesBruteForceOnRandomInstances) {
  std::mt19937 rng(20261215);
  int unsat = 0, with_cost = 0;
  for (int round = 0; round < 400; ++round) {
    const int nvars = 1 + round % 8;
    const int64_t max_weight = round % 3 == 0 ? 1 : round % 3 == 1 ? 9 : 1000000000000LL;
    Instance in = small_formula::random_instance(rng, nvars, 1, max_weight);
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<LINT> best;
    const bool sat = small_formula::lex_optimum(in, best);
    for (bool stratify : {true, false}) {
      SCOPED_TRACE(stratify ? "stratified" : "not stratified");
      testing::internal::CaptureStderr();
      RodozoWeighted s(nvars, hard_of(in), soft_of(in.levels[0]));
      s.stratify = stratify;
      const bool ok = s.solve();
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(s.oracle_builds, 1u);
      ASSERT_EQ(ok, sat);
      if (!sat) {
        unsat += stratify;
        continue;
      }
      with_cost += stratify && best[0] > 0;
      expect_optimum(s, in, nvars, best[0]);
    }
  }
  EXPECT_GT(unsat, 10);  // the table exercises both outcomes
  EXPECT_GT(with_cost, 100);
}

// Weighted problems go through the residue cores and then one stratum per distinct weight;
// more soft clauses than variables make the cores overlap, so clauses are split and
// relaxed clauses meet later cores.
TEST(RodozoWeighted, WeightProfilesMatchBruteForce) {
  std::mt19937 rng(20261216);
  for (const small_formula::WeightProfile& p : small_formula::weight_profiles())
    for (bool stratify : {true, false})
      for (int rep = 0; rep < 40; ++rep) {
        const int nvars = 4 + rep % 5;
        Instance in = small_formula::random_formula(rng, nvars, nvars / 2, 1, 3 * nvars, true);
        for (std::size_t i = 0; i < in.levels[0].size(); ++i)
          in.levels[0][i].first = p.weight(rng, static_cast<int>(i));
        SCOPED_TRACE(std::string(p.name) + (stratify ? " stratified" : "") + " rep " +
                     std::to_string(rep));
        std::vector<LINT> best;
        const bool sat = small_formula::lex_optimum(in, best);
        testing::internal::CaptureStderr();
        RodozoWeighted s(nvars, hard_of(in), soft_of(in.levels[0]));
        s.stratify = stratify;
        const bool ok = s.solve();
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(ok, sat);
        EXPECT_EQ(s.oracle_builds, 1u);
        if (!sat) continue;
        expect_optimum(s, in, nvars, best[0]);
      }
}

// Whether some assignment satisfies the hard clauses and the soft clauses `chosen`.
bool satisfiable_with(const Instance& in, const std::vector<uint64_t>& chosen) {
  for (uint32_t a = 0; a < (uint32_t(1) << in.nvars); ++a) {
    if (!small_formula::hard_ok(in, a)) continue;
    bool all = true;
    for (uint64_t c : chosen) all = all && small_formula::satisfied(in.levels[0][c].second, a);
    if (all) return true;
  }
  return false;
}

// The first call assumes every soft clause: its core, shrunk, must still be unsatisfiable
// with the hard clauses, and with a budget that lets every try finish, minimal, with the
// assumptions on one decision level or each on its own. Unshrunk, the cores of MiniSat's
// own order are often larger than needed (counted, so the table shows the fault the
// shrinking removes).
TEST(RodozoWeighted, ShrunkCoresAreMinimalCores) {
  std::mt19937 rng(20261217);
  int cores = 0, larger_unshrunk = 0;
  for (int round = 0; round < 300; ++round) {
    const int nvars = 5 + round % 6;
    Instance in = small_formula::random_formula(rng, nvars, nvars, 1, 4 * nvars, false);
    if (!satisfiable_with(in, {})) continue;
    for (bool one_level : {false, true}) {
      SCOPED_TRACE("round " + std::to_string(round) + (one_level ? ", one level" : ""));
      std::vector<std::vector<uint64_t>> found;
      for (bool shrink : {false, true}) {
        RodozoWeighted s(nvars, hard_of(in), soft_of(in.levels[0]));
        s.one_level = one_level;
        s.shrink_cores = shrink;
        s.shrink_floor = 1u << 30;
        s.try_conflicts = -1;
        std::vector<uint64_t> core;
        Model model;
        if (s.sat_call(core, model)) break;
        ASSERT_FALSE(core.empty());
        EXPECT_FALSE(satisfiable_with(in, core));
        found.push_back(core);
      }
      if (found.size() < 2) continue;
      ++cores;
      const std::vector<uint64_t>& shrunk = found[1];
      EXPECT_LE(shrunk.size(), found[0].size());
      for (std::size_t i = 0; i < shrunk.size(); ++i) {
        std::vector<uint64_t> rest = shrunk;
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
        EXPECT_TRUE(satisfiable_with(in, rest)) << "clause " << shrunk[i] << " is not needed";
      }
      bool minimal = true;
      for (std::size_t i = 0; i < found[0].size() && minimal; ++i) {
        std::vector<uint64_t> rest = found[0];
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
        minimal = satisfiable_with(in, rest);
      }
      larger_unshrunk += !one_level && !minimal;
    }
  }
  EXPECT_GT(cores, 200);
  EXPECT_GT(larger_unshrunk, 10);
}

// Shrinking (with every number of re-solving rounds, a budget that stops most tries, and
// tries stopped at their second decision in a row without a conflict), and phase hints
// that pull the search toward or away from the optimum, only change which cores come
// first: the optimum stays the brute-force one, weighted or not.
TEST(RodozoWeighted, ShrinkingAndPhaseHintsKeepTheOptimum) {
  std::mt19937 rng(20261218);
  struct Setting {
    bool shrink;
    int rounds;
    uint64_t floor;
    int64_t conflicts;
    int64_t streak = 20000;
  };
  // The last setting stops every try at its second decision in a row without a conflict.
  const Setting settings[] = {{false, 0, 0, 0},       {true, 0, 20000, 100}, {true, 1, 20000, 100},
                              {true, 3, 20000, 100},  {true, 1, 1, 1},       {true, 1, 20000, 100, 1}};
  for (int round = 0; round < 200; ++round) {
    const int nvars = 4 + round % 6;
    const LINT max_weight = round % 2 ? 1 : 7;
    Instance in =
        small_formula::random_formula(rng, nvars, nvars / 2, 1, 3 * nvars, max_weight > 1, max_weight);
    std::vector<LINT> best;
    const bool sat = small_formula::lex_optimum(in, best);
    LitVec hints;
    for (int v = 1; v <= nvars; ++v)
      if (rng() % 3 != 0) hints.push_back(rng() % 2 ? pos_lit(v) : neg_lit(v));
    for (const Setting& set : settings) {
      SCOPED_TRACE("round " + std::to_string(round) + " shrink " + std::to_string(set.shrink) + " rounds " +
                   std::to_string(set.rounds) + " floor " + std::to_string(set.floor) + " streak " +
                   std::to_string(set.streak));
      testing::internal::CaptureStderr();
      RodozoWeighted s(nvars, hard_of(in), soft_of(in.levels[0]));
      s.shrink_cores = set.shrink;
      s.resolve_rounds = set.rounds;
      s.shrink_floor = set.floor;
      s.shrink_effort = 0.0;
      s.try_conflicts = set.conflicts;
      s.try_streak = set.streak;
      s.phase_hints = hints;
      const bool ok = s.solve();
      testing::internal::GetCapturedStderr();
      ASSERT_EQ(ok, sat);
      if (!sat) continue;
      expect_optimum(s, in, nvars, best[0]);
    }
  }
}

TEST(RodozoWeighted, SplitsTheHeavierClauseOfACore) {
  // x1 (weight 3) and -x1 (weight 5): one core, minimum 3.
  testing::internal::CaptureStderr();
  RodozoWeighted s(1, {}, {{3, {code(1)}}, {5, {code(-1)}}});
  // Stratified, the first model would harden the weight-5 clause and the core would
  // hold the other clause alone.
  s.stratify = false;
  ASSERT_TRUE(s.solve());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(s.lower_bound, 3);
  ASSERT_EQ(s.soft_clauses.size(), 3u);
  // Variables: selectors 2, 3; relaxation of the first core clause 4, then either the
  // selector of the split copy or the second relaxation, in core order.
  EXPECT_EQ(s.soft_clauses[0].first, 3);
  EXPECT_EQ(s.soft_clauses[1].first, 3);
  const WeightedClause& rest = s.soft_clauses[2];
  EXPECT_EQ(rest.first, 2);
  ASSERT_EQ(rest.second.size(), 2u);  // -x1 and its own selector, without the relaxation
  EXPECT_EQ(rest.second[0], code(-1));
  EXPECT_EQ(rest.second[1], neg_lit(s.selectors[2]));
  EXPECT_EQ(s.selector_index.at(s.selectors[2]), 2u);
  // The weight-5 clause kept its selector and gained a relaxation literal.
  ASSERT_EQ(s.soft_clauses[1].second.size(), 3u);
  EXPECT_EQ(s.soft_clauses[1].second[1], neg_lit(3));
  EXPECT_EQ(s.hard_clauses.size(), 6u);  // two relaxation variables: 2 bits, 4 + 2 clauses
  // Bits 7 and 8, then the fresh selectors 9 and 10 of the oracle's relaxed copies.
  EXPECT_EQ(s.top, 10);
  EXPECT_EQ(s.oracle_builds, 1u);
  EXPECT_TRUE(std::regex_match(err, std::regex("c Min unsat cost LB: 3, ts: [0-9.e+-]+, CS: 2\n"
                                               "c SAT found, ts: [0-9.e+-]+\n")))
      << err;
}

TEST(RodozoWeighted, ProgressLinesCarryTheAccumulatedLowerBound) {
  testing::internal::CaptureStderr();
  RodozoWeighted s(2, {}, {{2, {code(1)}}, {2, {code(-1)}}, {3, {code(2)}}, {3, {code(-2)}}});
  ASSERT_TRUE(s.solve());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(s.lower_bound, 5);
  EXPECT_TRUE(std::regex_match(err, std::regex("c Min unsat cost LB: 2, ts: [0-9.e+-]+, CS: 2\n"
                                               "c Min unsat cost LB: 5, ts: [0-9.e+-]+, CS: 2\n"
                                               "c SAT found, ts: [0-9.e+-]+\n")))
      << err;
}

TEST(RodozoWeighted, WithoutSoftClausesOneCallDecides) {
  {
    testing::internal::CaptureStderr();
    RodozoWeighted s(2, {{code(1), code(2)}, {code(-1)}}, {});
    EXPECT_TRUE(s.solve());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_match(err, std::regex("c SAT found, ts: [0-9.e+-]+\n"))) << err;
    Model m;
    s.get_model_original(m);
    EXPECT_TRUE(m[1] == l_False);
    EXPECT_TRUE(m[2] == l_True);
  }
  {
    testing::internal::CaptureStderr();
    RodozoWeighted s(1, {{code(1)}, {code(-1)}}, {});
    EXPECT_FALSE(s.solve());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

// Pigeonhole 4 into 3 needs search: MiniSat blames assumptions on the way, so cores keep
// coming although no relaxation can help. The solver must still give up.
TEST(RodozoWeighted, UnsatisfiableHardClausesEndTheLoop) {
  auto p = [](int pigeon, int hole) { return 3 * pigeon + hole + 1; };
  Clauses hard;
  for (int i = 0; i < 4; ++i) hard.push_back({code(p(i, 0)), code(p(i, 1)), code(p(i, 2))});
  for (int h = 0; h < 3; ++h)
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j) hard.push_back({code(-p(i, h)), code(-p(j, h))});
  WeightedClauses soft;
  for (int v = 1; v <= 12; ++v) soft.push_back({v % 3 + 1, {code(v % 2 ? v : -v)}});
  testing::internal::CaptureStderr();
  RodozoWeighted s(12, hard, soft);
  EXPECT_FALSE(s.solve());
  testing::internal::GetCapturedStderr();
}

TEST(RodozoWeighted, DumpFormulaWritesWeightedCnfWithoutSelectors) {
  RodozoWeighted s(3, {{code(1), code(-2)}}, {{12, {code(-1), code(3)}}, {4, {code(2)}}});
  std::ostringstream out;
  s.dump_formula(out);
  EXPECT_EQ(out.str(), "p wcnf 5 3 17\n17 1 -2 0\n12 -1 3 0\n4 2 0\n");
  RodozoWeighted plain(2, {{code(1), code(-2)}}, {});
  std::ostringstream out2;
  plain.dump_formula(out2);
  EXPECT_EQ(out2.str(), "p cnf 2 1\n1 -2 0\n");
}

TEST(RodozoWeightedDeathTest, VariableIdsBeyondThe32BitLiteralRangeEndTheRun) {
  EXPECT_EXIT(
      {
        RodozoWeighted s(kMaxVar, {}, {{1, {pos_lit(1)}}});
        s.solve();
      },
      testing::ExitedWithCode(1), "Variable id 1073741824 does not fit");
}

}  // namespace
