// The translator's CDCL search against MiniSat, its learnt-clause deletion, its progress
// table and DIMACS export, and the constraint store's optimisation loop against brute force.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pb_random_problem.hh"
#include "pb_test_util.hh"
#include "pbtrans/pb_solver.hh"
#include "support/run.hh"
#include "sat_oracle.hh"

using namespace pbt;
using namespace pbtest;

namespace {

// Turns a signed 1-based literal into the solver's 0-based one: -3 becomes Lit(2, true). Zero
// names no variable and must not be passed, since it would give variable -1.
Lit fromDimacs(LINT l) { return Lit((Var)(std::llabs(l) - 1), l < 0); }

// Creates just the missing variables, so that DIMACS variable k is solver variable k - 1. The
// result of addClause is not looked at: contradictory clauses such as {1}, {-1} show up later,
// when solve answers false.
void load(Solver& s, int vars, const std::vector<LitVector>& clauses) {
  while (s.nVars() < vars) s.newVar();
  for (const LitVector& c : clauses) {
    vec<Lit> ps;
    for (LINT l : c) ps.push(fromDimacs(l));
    s.addClause(ps);
  }
}

// The three variables of a clause are drawn independently, so a clause may repeat a literal or
// hold both x and ~x, and the solver has to cope with both. One generator runs through all draws,
// so adding or removing a draw changes every formula after it.
std::vector<LitVector> random3Sat(std::mt19937& rng, int vars, int clauses) {
  std::uniform_int_distribution<int> pick(1, vars), coin(0, 1);
  std::vector<LitVector> out;
  for (int i = 0; i < clauses; i++) {
    LitVector c;
    for (int k = 0; k < 3; k++) c.push_back(coin(rng) ? pick(rng) : -pick(rng));
    out.push_back(c);
  }
  return out;
}

// An undefined variable makes neither of its literals true, so a partial model passes only if its
// assigned part already satisfies the clause. The empty clause is never satisfied.
bool modelSatisfies(const vec<lbool>& model, const LitVector& c) {
  for (LINT l : c)
    if (litValue(model[(int)std::llabs(l) - 1], fromDimacs(l)) == l_True) return true;
  return false;
}

}  // namespace

//=================================================================================================
// Search.

TEST(CdclSearch, RandomThreeSatAgreesWithMiniSatWithAndWithoutAssumptions) {
  struct Shape {
    int vars;
    double ratio;
  };
  // The ratio is clauses per variable: 20 variables at 4.26 give 85 clauses. Random 3-SAT turns
  // from mostly satisfiable to mostly unsatisfiable near 4.26, where instances are also hardest;
  // 3.0 and 6.0 lie clearly on either side.
  const Shape shapes[] = {{20, 4.26}, {50, 4.26}, {100, 4.26}, {150, 4.26}, {60, 3.0}, {60, 6.0}};
  std::mt19937 rng(20261216);
  int answers[2] = {0, 0};
  int64_t conflicts = 0, most_searches = 0, learnt_kept = 0;
  for (const Shape& shape : shapes) {
    for (int round = 0; round < 6; round++) {
      std::vector<LitVector> clauses = random3Sat(rng, shape.vars, (int)(shape.vars * shape.ratio));
      SatOracle oracle(clauses);
      Solver s(true);
      load(s, shape.vars, clauses);
      Cdcl::Solver& db = *s.cdcl_backend;
      std::uniform_int_distribution<int> pick(1, shape.vars), coin(0, 1), count(0, 6);
      // The first call has no assumptions; the later ones reuse what the solver learnt.
      for (int call = 0; call < 8; call++) {
        LitVector assumptions;
        int n = call == 0 ? 0 : count(rng);
        // Assumptions are drawn with replacement and may repeat or contradict each other, such as
        // 4 and -4. The oracle then expects unsatisfiable, and the solver must agree.
        for (int k = 0; k < n; k++) assumptions.push_back(coin(rng) ? pick(rng) : -pick(rng));
        vec<Lit> as;
        for (LINT l : assumptions) as.push(fromDimacs(l));
        bool expected = oracle.satisfiable(assumptions);
        SCOPED_TRACE("vars " + std::to_string(shape.vars) + " round " + std::to_string(round) +
                     " call " + std::to_string(call));
        ASSERT_EQ(s.solve(as), expected);
        answers[expected]++;
        // Checked after both answers, because the next call on the same solver has to start
        // without leftover decisions.
        EXPECT_EQ(db.decisionLevel(), 0);
        if (!expected) continue;
        ASSERT_EQ(db.model.size(), db.nVars());
        for (const LitVector& c : clauses) ASSERT_TRUE(modelSatisfies(db.model, c));
        // Each assumption is checked as a one-literal clause, since a model of the clauses alone
        // could still ignore what was assumed.
        for (LINT l : assumptions) ASSERT_TRUE(modelSatisfies(db.model, {l}));
        for (int v = 0; v < db.nVars(); v++) ASSERT_NE(db.model[v], l_Undef);
      }
      // The statistics belong to one solver and cover all its 8 calls, so they are read once,
      // after the last call. Conflicts and kept clauses are summed over the solvers, while
      // searches are a maximum: a total would pass 20 without a single restart.
      conflicts += db.stats.conflict_count;
      most_searches = std::max(most_searches, db.stats.search_count);
      learnt_kept += db.learnt_clauses.size();
    }
  }
  // The rounds must reach both answers, restarts (more searches than the 8 calls) and
  // clause deletion to mean anything.
  EXPECT_GT(answers[0], 20);
  EXPECT_GT(answers[1], 20);
  EXPECT_GT(conflicts, 10000);
  EXPECT_GT(most_searches, 20);
  EXPECT_LT(learnt_kept, conflicts / 10);
}

TEST(CdclSearch, EdgeCases) {
  {  // no clause: every variable takes its preferred value, negative by default
    Solver s(true);
    for (int i = 0; i < 4; i++) s.newVar();
    // Polarities are stored as the integer form of an lbool, narrowed to char. Only x2 is changed,
    // so the model must differ from the default at index 2 alone.
    s.cdcl_backend->preferred_polarity[2] = (char)l_True.toInt();
    vec<Lit> none;
    ASSERT_TRUE(s.solve(none));
    const vec<lbool>& m = s.cdcl_backend->model;
    ASSERT_EQ(m.size(), 4);
    EXPECT_EQ(m[0], l_False);
    EXPECT_EQ(m[1], l_False);
    EXPECT_EQ(m[2], l_True);
    EXPECT_EQ(m[3], l_False);
  }
  {  // a solver without variables
    Solver s(true);
    vec<Lit> none;
    EXPECT_TRUE(s.solve(none));
    EXPECT_EQ(s.cdcl_backend->model.size(), 0);
  }
  {  // an inconsistent solver answers at once
    Solver s(true);
    load(s, 1, {{1}, {-1}});
    vec<Lit> none;
    EXPECT_FALSE(s.solve(none));
  }
  {  // an assumption against a top-level unit fails and leaves the solver usable at level 0
    Solver s(true);
    load(s, 3, {{1}, {-1, 2, 3}});
    vec<Lit> as;
    as.push(Lit(0, true));
    EXPECT_FALSE(s.solve(as));
    EXPECT_EQ(s.cdcl_backend->decisionLevel(), 0);
    vec<Lit> both;
    // x0 is fixed true, so {-1, 2, 3} needs x1 or x2, and assuming both false must fail. Here the
    // conflict comes through a clause, not directly from a unit as above. The solve without
    // assumptions then shows that neither failure became permanent.
    both.push(Lit(1, true));
    both.push(Lit(2, true));
    EXPECT_FALSE(s.solve(both));
    vec<Lit> none;
    ASSERT_TRUE(s.solve(none));
    EXPECT_EQ(s.cdcl_backend->model[0], l_True);
  }
}

TEST(CdclSearch, ReduceDbKeepsBinaryAndLockedClauses) {
  Solver s(true);
  // x0 and x1 are used for decisions and x2 for the implied literal. x3 to x11 stay unassigned, so
  // none of the clauses built from them is the reason for an assignment.
  for (int i = 0; i < 12; i++) s.newVar();
  Cdcl::Solver& db = *s.cdcl_backend;
  ASSERT_TRUE(db.assume(Lit(0, true)));
  ASSERT_TRUE(db.assume(Lit(1, true)));
  // Builds a learnt clause without a search. newClause does not put it in the learnt list here, so
  // the helper does; reduceDB is expected to choose among the clauses of that list.
  auto learn = [&](std::vector<int> vars) {
    vec<Lit> ps;
    for (int v : vars) ps.push(Lit(v));
    Clause* c;
    EXPECT_TRUE(db.newClause(ps, true, c));
    db.learnt_clauses.push(c);
    return c;
  };
  std::vector<Clause*> loose;
  for (int i = 0; i < 5; i++) loose.push_back(learn({3 + i, 8, 9}));
  Clause* binary = learn({10, 11});
  // With x0 and x1 both decided false, x2 is the one literal that can still satisfy this clause.
  vec<Lit> reasoned;
  reasoned.push(Lit(2));
  reasoned.push(Lit(0));
  reasoned.push(Lit(1));
  db.record(reasoned);  // x2 is now implied by this clause
  Clause* locked = db.learnt_clauses.last();
  ASSERT_EQ(db.value(Lit(2)), l_True);

  db.reduceDB();
  std::vector<Clause*> kept(db.learnt_clauses.begin(), db.learnt_clauses.end());
  EXPECT_NE(std::find(kept.begin(), kept.end(), binary), kept.end());
  EXPECT_NE(std::find(kept.begin(), kept.end(), locked), kept.end());
  // Equal activities: the first half of the sorted list goes unless locked or binary.
  EXPECT_EQ(kept.size(), 7u - 3u);
  // The counter has to follow the removals. Of seven learnt clauses three loose ones go, leaving
  // two loose ones, the binary one and the locked one.
  EXPECT_EQ(db.stats.learnt_clause_count, (int64_t)kept.size());
  // Undoing the decisions also takes back x2, so the clause that implied it had to survive the
  // reduction until now.
  db.cancelUntil(0);
  EXPECT_EQ(db.value(Lit(2)), l_Undef);
}

TEST(CdclSearch, ProgressTableGoesToStandardErrorWithoutDividingByZero) {
  struct Case {
    const char* name;
    int vars;
    std::vector<LitVector> clauses;
  };
  std::mt19937 rng(7);
  // Every clause of the easy formula has a negative literal, so the first descent (all
  // decisions negative) meets no conflict and there is no learnt clause to average over.
  // The hard one restarts several times.
  const Case cases[] = {{"easy", 10, {{-1, 2, 3}, {-1, 4, 5}, {2, -3, 6}, {7, -8, 9}, {-9, -8, 10}}},
                        {"hard", 150, random3Sat(rng, 150, 639)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Solver s(true);
    load(s, c.vars, c.clauses);
    s.cdcl_backend->verbosity = 1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    vec<Lit> none;
    // The answer does not matter here; the search is run for the table it prints.
    s.solve(none);
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");
    std::vector<std::string> lines = split_lines(err);
    // Guards the fixed indexes below and the unsigned subtraction for `rows`: four heading lines
    // and one closing line surround at least one row.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "c ==================================[PBTRANS+]==================================");
    EXPECT_EQ(lines[1], "c | Conflicts | Original         | Learnt                           | Progress |");
    EXPECT_EQ(lines.back(), "c " + std::string(78, '='));
    EXPECT_EQ(err.find("nan"), std::string::npos);
    EXPECT_EQ(err.find("inf"), std::string::npos);
    size_t rows = lines.size() - 5;
    if (std::string(c.name) == "easy") {
      EXPECT_EQ(rows, 1u);
      // The easy formula has 5 clauses of 3 literals, hence 5 and 15. With no conflict the average
      // learnt length would be 0 / 0, and it must print as 0.0.
      EXPECT_EQ(lines[4], "c |         0 |       5       15 |       1       0        0     0.0 |  0.000 % |");
    } else {
      EXPECT_GT(rows, 2u);
    }
  }
}

TEST(CdclSearch, ExportsTopLevelUnitsAndClausesAsDimacs) {
  TempDir dir;
  struct Case {
    const char* name;
    int vars;
    std::vector<LitVector> clauses;
    const char* text;
  };
  // In the second case -1 reduces {1, 2} to the unit 2, so two units and two clauses make the 4 in
  // the header. Units come first, and {-6, 3} is written in variable order. The first case
  // declares three variables but expects 0 in the header, so that number is not simply the
  // solver's variable count.
  const Case cases[] = {
      {"empty", 3, {}, "p cnf 0 0\n"},
      {"units and clauses", 6, {{-1}, {1, 2}, {3, -4, 5}, {-6, 3}}, "p cnf 6 4\n-1 0\n2 0\n3 -4 5 0\n3 -6 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Solver s(true);
    load(s, c.vars, c.clauses);
    s.cdcl_backend->simplifyDB();
    std::string path = dir.path() + "/out.cnf";
    ASSERT_TRUE(s.cdcl_backend->exportClauses(path.c_str()));
    EXPECT_EQ(read_file(path), c.text);
  }
  Solver s(true);
  // The directory does not exist, so the file cannot be opened, and this must come back as false.
  EXPECT_FALSE(s.cdcl_backend->exportClauses((dir.path() + "/missing/out.cnf").c_str()));
}

//=================================================================================================
// Optimisation loop.

namespace {

// Packs the model with variable v at bit v, the layout that feasible() and goalValue() read. This
// relies on fill() creating the variables in index order and on there being fewer than 32; random
// problems have at most 9.
unsigned modelBits(const PbSolver& s) {
  unsigned a = 0;
  for (int v = 0; v < s.best_model.size(); v++)
    if (s.best_model[v]) a |= 1u << v;
  return a;
}

}  // namespace

TEST(PbOptimise, MinimisationAgreesWithBruteForce) {
  std::mt19937 rng(424242);
  int optima = 0, infeasible = 0;
  testing::internal::CaptureStderr();  // the loop reports its progress there
  for (int round = 0; round < 400; round++) {
    RandomProblem p = randomProblem(rng);
    // Tries at most 2^9 = 512 assignments. A feasible problem without a goal yields 0, so Int_MAX
    // stands for infeasible alone.
    Int expected = p.bruteForce();
    SCOPED_TRACE("round " + std::to_string(round));

    PbSolver s;
    fill(s, p);
    Int result = s.solve(sc_Minimize);
    if (expected == Int_MAX) {
      infeasible++;
      EXPECT_EQ(result, -1);
      // Goals may be negative, so -1 can also be a real optimum; best_goal_value staying at
      // Int_MAX is what tells the two apart.
      EXPECT_EQ(s.best_goal_value, Int_MAX);
      continue;
    }
    ASSERT_EQ(s.best_model.size(), p.vars);
    unsigned a = modelBits(s);
    EXPECT_TRUE(p.feasible(a));
    if (!p.has_goal) {
      // Without a goal there is no value to return: a feasible problem gives Int_MAX, an
      // infeasible one -1.
      EXPECT_EQ(result, Int_MAX);
      continue;
    }
    optima++;
    EXPECT_EQ(result, expected);
    EXPECT_EQ(s.best_goal_value, expected);
    EXPECT_EQ(p.goalValue(a), expected);

    // The first model only: feasible, and its own value is reported.
    PbSolver first;
    fill(first, p);
    Int value = first.solve(sc_FirstSolution);
    ASSERT_EQ(first.best_model.size(), p.vars);
    EXPECT_TRUE(p.feasible(modelBits(first)));
    EXPECT_EQ(value, p.goalValue(modelBits(first)));
    // The first model need not be the best one, so its value may lie above the optimum but never
    // below it.
    EXPECT_GE(value, expected);

    // A bound on the goal given before the search: at the optimum it changes nothing,
    // below it nothing is feasible.
    for (Int bound : {expected, expected - 1}) {
      PbSolver b;
      fill(b, p);
      // opt_goal is a global that solve reads. It is reset right after the call, or the bound
      // would also limit the solves of later rounds.
      opt_goal = bound;
      Int r = b.solve(sc_Minimize);
      opt_goal = Int_MAX;
      if (bound == expected)
        EXPECT_EQ(r, expected);
      else
        EXPECT_EQ(b.best_goal_value, Int_MAX);
    }
  }
  testing::internal::GetCapturedStderr();
  // Guards against a generator that yields almost no problems of one kind, which would let the
  // checks above pass without testing much.
  EXPECT_GT(optima, 80);
  EXPECT_GT(infeasible, 20);
}

TEST(PbOptimise, ReportsOnStandardErrorOnly) {
  PbSolver s;
  RandomProblem p;
  p.vars = 3;
  p.has_goal = true;
  // The goal is 2*x0 + 3*x1 + 4*~x2, with at least two variables true. x0 and x2 cost 2, x1 and x2
  // cost 3, all three cost 5, and x0 with x1 costs 9 because ~x2 then counts.
  p.goal.vars = {0, 1, 2};
  p.goal.negated = {false, false, true};
  p.goal.coefs = {2, 3, 4};
  RandomConstraint c;
  c.vars = {0, 1, 2};
  c.negated = {false, false, false};
  c.coefs = {1, 1, 1};
  c.rhs = 2;
  c.relation = 1;
  p.constraints.push_back(c);
  fill(s, p);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Int result = s.solve(sc_Minimize);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(result, 2);  // x0 and x2: 2 + 0
  EXPECT_EQ(p.bruteForce(), 2);
  EXPECT_NE(err.find("c Converting 1 PB-constraints to clauses...\n"), std::string::npos);
  EXPECT_NE(err.find("Found solution: 2"), std::string::npos);
}
