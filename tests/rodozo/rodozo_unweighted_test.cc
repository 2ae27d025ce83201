// The unweighted Rodozo solver against the weighted one and a brute force, and the
// sequential counter checked on every assignment of small inputs.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/small_formula.hh"
#include "rodozo/Rodozo.hh"
#include "rodozo/SeqCounter.hh"

using namespace Rodozo;
using Instance = small_formula::Formula;

namespace {

int32_t code(int lit) { return lit > 0 ? 2 * lit : 1 - 2 * lit; }

LitVec codes(const small_formula::Clause& c) {
  LitVec out;
  for (int l : c) out.push_back(code(l));
  return out;
}

Clauses clauses_of(const std::vector<small_formula::Clause>& in) {
  Clauses out;
  for (const auto& c : in) out.push_back(codes(c));
  return out;
}

// The assignment of the instance's variables in a model (undefined counts as false).
uint32_t assignment_of(const Model& model, int nvars) {
  uint32_t a = 0;
  for (int v = 1; v <= nvars; ++v)
    if (v < model.size() && model[v] == l_True) a |= uint32_t(1) << (v - 1);
  return a;
}

bool consistent(const Clauses& clauses, int top, const LitVec& forced) {
  Minisat::Solver s;
  new_variables(s, top);
  add_all(s, clauses);
  Minisat::vec<Minisat::Lit> assumptions;
  for (int32_t l : forced) assumptions.push(Minisat::toLit(l));
  return s.solve(assumptions);
}

}  // namespace

// Unweighted instances: the number of cores is the optimum, the model costs exactly that,
// and the weighted solver with all weights 1 agrees.
TEST(RodozoUnweighted, OptimumEqualsBruteForceAndTheWeightedSolver) {
  std::mt19937 rng(17);
  int solved = 0, unsat = 0;
  for (int round = 0; round < 300; ++round) {
    const int nvars = std::uniform_int_distribution<int>(1, 8)(rng);
    const Instance in = small_formula::random_instance(rng, nvars, 1, 1);
    std::vector<small_formula::Clause> soft_lits;
    for (const auto& c : in.levels[0]) soft_lits.push_back(c.second);
    const Clauses hard = clauses_of(in.hard), soft = clauses_of(soft_lits);
    std::vector<LINT> best;
    const bool feasible = small_formula::lex_optimum(in, best);

    testing::internal::CaptureStderr();
    ::Rodozo::Rodozo solver(nvars, hard, soft);
    const bool ok = solver.solve();
    WeightedClauses weighted;
    for (const LitVec& c : soft) weighted.emplace_back(1, c);
    RodozoWeighted reference(nvars, hard, weighted);
    // With and without the disjoint cores first.
    reference.unweighted_phases = round % 2 == 0;
    const bool reference_ok = reference.solve();
    testing::internal::GetCapturedStderr();

    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(ok, feasible);
    ASSERT_EQ(reference_ok, feasible);
    if (!feasible) {
      ++unsat;
      continue;
    }
    ++solved;
    EXPECT_EQ(static_cast<int64_t>(solver.core_count), best[0]);
    EXPECT_EQ(reference.lower_bound, best[0]);
    Model original;
    solver.get_model_original(original);
    ASSERT_EQ(original.size(), nvars + 1);
    const uint32_t a = assignment_of(original, nvars);
    EXPECT_TRUE(small_formula::hard_ok(in, a));
    EXPECT_EQ(small_formula::cost(in.levels[0], a), best[0]);
  }
  EXPECT_GT(solved, 100);
  EXPECT_GT(unsat, 5);
}

TEST(RodozoUnweighted, ProgressLines) {
  struct Row {
    const char* name;
    Clauses hard, soft;
    bool ok;
    std::vector<std::string> prefixes;  // of the lines written, in order
  } rows[] = {
      // Unsatisfiable hard clauses: the empty core is reported with bound 1 and size 0.
      {"unsat", {{pos_lit(1)}, {neg_lit(1)}}, {{pos_lit(2)}}, false, {"c Min unsat cost LB: 1, ts: "}},
      {"no soft clauses", {{pos_lit(1)}}, {}, true, {"c SAT found, ts: "}},
      // x1, not x1 and x1 again: two cores, so the bounds 1 and 2, then the model.
      {"two cores", {}, {{pos_lit(1)}, {neg_lit(1)}, {pos_lit(1)}, {neg_lit(1)}}, true,
       {"c Min unsat cost LB: 1, ts: ", "c Min unsat cost LB: 2, ts: ", "c SAT found, ts: "}},
  };
  for (const Row& row : rows) {
    ::Rodozo::Rodozo solver(1, row.hard, row.soft);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const bool ok = solver.solve();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, row.ok) << row.name;
    EXPECT_EQ(out, "") << "diagnostics stay off standard output";
    std::vector<std::string> lines;
    for (size_t from = 0, to; (to = err.find('\n', from)) != std::string::npos; from = to + 1)
      lines.push_back(err.substr(from, to - from));
    ASSERT_EQ(lines.size(), row.prefixes.size()) << row.name << "\n" << err;
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(row.prefixes[i], 0), 0u) << lines[i];
    if (std::string(row.name) == "unsat") {
      EXPECT_NE(lines[0].find(", CS: 0"), std::string::npos) << lines[0];
    }
    if (std::string(row.name) == "two cores") {
      EXPECT_EQ(solver.core_count, 2u);
    }
  }
}

// Every assignment of x_1 .. x_n extends to a model of the encoding exactly when at most k
// of them are true.
TEST(SeqCounter, AllowsExactlyAtMostK) {
  for (uint64_t n = 0; n <= 7; ++n)
    for (uint64_t k = 0; k <= n + 1; ++k) {
      SCOPED_TRACE("n = " + std::to_string(n) + ", k = " + std::to_string(k));
      std::vector<int32_t> vars;
      for (uint64_t i = 1; i <= n; ++i) vars.push_back(static_cast<int32_t>(i));
      int32_t top = static_cast<int32_t>(n);
      std::vector<int32_t> registers;
      if (k > 0 && k < n)
        for (uint64_t r = 0; r < (n - 1) * k; ++r) registers.push_back(++top);
      Clauses clauses;
      SeqCounter counter(clauses, vars, k, registers);
      counter.encode();
      if (k >= n) {
        EXPECT_TRUE(clauses.empty());
      }
      for (uint32_t a = 0; a < (uint32_t(1) << n); ++a) {
        LitVec forced;
        for (uint64_t i = 0; i < n; ++i) forced.push_back((a >> i) & 1 ? pos_lit(i + 1) : neg_lit(i + 1));
        EXPECT_EQ(consistent(clauses, top, forced), uint64_t(__builtin_popcount(a)) <= k) << "assignment " << a;
      }
    }
}

TEST(SeqCounter, ClausesOfTheSmallCases) {
  const std::vector<int32_t> two{4, 9};
  Clauses clauses;
  SeqCounter one(clauses, two, 1, {20});
  one.encode();
  EXPECT_EQ(clauses, (Clauses{{neg_lit(4), pos_lit(20)}, {neg_lit(9), neg_lit(20)}}));
  clauses.clear();
  SeqCounter none(clauses, two, 0);
  none.encode();
  EXPECT_EQ(clauses, (Clauses{{neg_lit(4)}, {neg_lit(9)}}));
}
