// The oracle's search with every assumption on one decision level against MiniSat's own:
// on random formulas under random assumptions, one solver object called again and again
// as the algorithms call it (clauses added between calls, budgets that stop a call), the
// same answers, models that satisfy every clause and assumption, and final conflicts that
// are negated assumptions and unsatisfiable with the clauses; and the propagation-only
// test of a single assumption.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engines/wms_base.hh"

namespace {

typedef std::vector<int> Clause;  // ±variable, variables 1 .. n

Minisat::Lit lit_of(int l) { return Minisat::mkLit(l > 0 ? l : -l, l < 0); }

bool holds(int l, uint32_t a) { return (l > 0) == (((a >> ((l > 0 ? l : -l) - 1)) & 1) != 0); }

// Whether some assignment of n variables satisfies the clauses and the literals.
bool satisfiable(int n, const std::vector<Clause>& clauses, const std::vector<int>& fixed) {
  for (uint32_t a = 0; a < (uint32_t(1) << n); ++a) {
    bool ok = true;
    for (int l : fixed) ok = ok && holds(l, a);
    for (std::size_t i = 0; i < clauses.size() && ok; ++i) {
      bool sat = false;
      for (int l : clauses[i]) sat = sat || holds(l, a);
      ok = sat;
    }
    if (ok) return true;
  }
  return false;
}

struct Oracle {
  Minisat::MiniSatExt solver;
  // chrono_levels as the solver takes it (0: every backjump goes back one level only).
  explicit Oracle(bool one_level, int n, int chrono_levels = 100) {
    solver.one_level = one_level;
    solver.chrono_levels = chrono_levels;
    while (solver.nVars() <= n) solver.newVar();
  }
  void add(const Clause& c) {
    Minisat::vec<Minisat::Lit> v;
    for (int l : c) v.push(lit_of(l));
    solver.addClause(v);
  }
};

int signed_of(Minisat::Lit l) { return Minisat::sign(l) ? -Minisat::var(l) : Minisat::var(l); }

// One call's answer checked against the clauses: a model satisfies them and the
// assumptions; a final conflict holds negated assumptions only and, taken back as
// assumptions, leaves the clauses unsatisfiable (empty: the clauses alone).
void check_answer(int n, const std::vector<Clause>& clauses, const std::vector<int>& assumed,
                  const Minisat::MiniSatExt& s, Minisat::lbool r, const std::string& what) {
  if (r == Minisat::lbool(uint8_t(0))) {
    for (const Clause& c : clauses) {
      bool sat = false;
      for (int l : c) sat = sat || s.modelValue(lit_of(l)) == Minisat::lbool(uint8_t(0));
      EXPECT_TRUE(sat) << what;
    }
    for (int l : assumed) EXPECT_EQ(s.modelValue(lit_of(l)), Minisat::lbool(uint8_t(0))) << what;
    return;
  }
  if (r != Minisat::lbool(uint8_t(1))) return;
  std::vector<int> back;
  for (int i = 0; i < s.conflict.size(); ++i) {
    const int l = -signed_of(s.conflict[i]);
    bool found = false;
    for (int a : assumed) found = found || a == l;
    EXPECT_TRUE(found) << what << ": conflict literal " << -l << " is no negated assumption";
    back.push_back(l);
  }
  EXPECT_FALSE(satisfiable(n, clauses, back)) << what << ": the final conflict is no core";
}

// Run twice: with the search's own backjumps, and with every backjump going back one level
// only (its trail then holds literals below the levels of those under them).
class OneLevelSearch : public ::testing::TestWithParam<int> {};

TEST_P(OneLevelSearch, AnswersAsMiniSat) {
  std::mt19937 rng(8080);
  int unsat_calls = 0, sat_calls = 0, stopped = 0, cores_below_all = 0;
  uint64_t chrono_backtracks = 0;
  for (int round = 0; round < 120; ++round) {
    const int n = 8 + static_cast<int>(rng() % 7);
    auto rlit = [&] { return (1 + static_cast<int>(rng() % n)) * (rng() % 2 ? 1 : -1); };
    std::vector<Clause> clauses;
    Oracle plain(false, n), one(true, n, GetParam());
    auto add = [&](const Clause& c) {
      clauses.push_back(c);
      plain.add(c);
      one.add(c);
    };
    for (int k = static_cast<int>(3 * n + rng() % n); k > 0; --k) {
      Clause c;
      for (int j = 2 + static_cast<int>(rng() % 5 != 0); j > 0; --j) c.push_back(rlit());
      add(c);
    }
    // Calls on the same objects, with clauses added between them as cores are relaxed.
    for (int call = 0; call < 6; ++call) {
      std::vector<int> assumed;
      for (int k = static_cast<int>(rng() % (n / 2 + 1)); k > 0; --k) assumed.push_back(rlit());
      Minisat::vec<Minisat::Lit> as;
      for (int l : assumed) as.push(lit_of(l));
      // A budget of no conflict stops the call at its first decision, one of one conflict
      // at its first conflict that is not on the assumptions' level.
      const bool budget = call % 3 == 2;
      if (budget) {
        plain.solver.setConfBudget(call % 2);
        one.solver.setConfBudget(call % 2);
      }
      const Minisat::lbool a = plain.solver.solve_assumptions(as);
      const Minisat::lbool b = one.solver.solve_assumptions(as);
      plain.solver.budgetOff();
      one.solver.budgetOff();
      const std::string what = "round " + std::to_string(round) + " call " + std::to_string(call);
      if (!budget) {
        EXPECT_EQ(Minisat::toInt(a), Minisat::toInt(b)) << what;
      }
      check_answer(n, clauses, assumed, one.solver, b, what);
      if (Minisat::toInt(b) == 0) ++sat_calls;
      if (Minisat::toInt(b) == 1) {
        ++unsat_calls;
        if (one.solver.conflict.size() > 0 && one.solver.conflict.size() < static_cast<int>(assumed.size()))
          ++cores_below_all;
      }
      if (Minisat::toInt(b) == 2) ++stopped;
      if (!one.solver.okay()) break;
      Clause c;
      for (int j = 3; j > 0; --j) c.push_back(rlit());
      add(c);
    }
    chrono_backtracks += one.solver.chrono_backtracks;
  }
  if (GetParam() == 0) {
    EXPECT_GT(chrono_backtracks, 100u);
  }
  // The table answers both ways, stops some budgeted calls, and has cores that leave
  // assumptions out.
  EXPECT_GT(sat_calls, 100);
  EXPECT_GT(unsat_calls, 200);
  EXPECT_GT(cores_below_all, 150);
  EXPECT_GT(stopped, 50);
}

INSTANTIATE_TEST_SUITE_P(Backjumps, OneLevelSearch, ::testing::Values(100, 0));

// Larger random 3-SAT formulas near the threshold, where conflicts are deep enough for
// backjumps of many levels: with every backjump and with long ones only going back one
// level, each answer as MiniSat's own search gives it, models that satisfy every clause
// and assumption, and final conflicts that MiniSat refutes again. One solver object
// answers a sequence of calls with clauses added between them.
TEST(MiniSatExt, BacktrackingOneLevelAnswersAsMiniSat) {
  std::mt19937 rng(4711);
  int calls[3] = {0, 0, 0};
  uint64_t chrono_backtracks = 0;
  for (int round = 0; round < 40; ++round) {
    const int n = 80 + static_cast<int>(rng() % 80);
    auto rlit = [&] { return (1 + static_cast<int>(rng() % n)) * (rng() % 2 ? 1 : -1); };
    std::vector<Clause> clauses;
    Oracle plain(false, n), any(true, n, 0), some(true, n, 3);
    auto add = [&](const Clause& c) {
      clauses.push_back(c);
      plain.add(c);
      any.add(c);
      some.add(c);
    };
    for (int k = static_cast<int>(4.1 * n); k > 0; --k) add({rlit(), rlit(), rlit()});
    for (int call = 0; call < 5; ++call) {
      std::vector<int> assumed;
      for (int k = static_cast<int>(rng() % (n / 4 + 1)); k > 0; --k) assumed.push_back(rlit());
      Minisat::vec<Minisat::Lit> as;
      for (int l : assumed) as.push(lit_of(l));
      const Minisat::lbool want = plain.solver.solve_assumptions(as);
      for (Oracle* o : {&any, &some}) {
        const std::string what = "round " + std::to_string(round) + " call " + std::to_string(call) +
                                 " chrono_levels " + std::to_string(o->solver.chrono_levels);
        const Minisat::lbool got = o->solver.solve_assumptions(as);
        ASSERT_EQ(Minisat::toInt(got), Minisat::toInt(want)) << what;
        ++calls[Minisat::toInt(got)];
        if (Minisat::toInt(got) == 0) {
          for (const Clause& c : clauses) {
            bool sat = false;
            for (int l : c) sat = sat || o->solver.modelValue(lit_of(l)) == Minisat::lbool(uint8_t(0));
            ASSERT_TRUE(sat) << what;
          }
          for (int l : assumed) ASSERT_EQ(o->solver.modelValue(lit_of(l)), Minisat::lbool(uint8_t(0))) << what;
        } else {
          Minisat::vec<Minisat::Lit> back;
          for (int i = 0; i < o->solver.conflict.size(); ++i) {
            const int l = -signed_of(o->solver.conflict[i]);
            EXPECT_NE(std::find(assumed.begin(), assumed.end(), l), assumed.end()) << what;
            back.push(lit_of(l));
          }
          Oracle check(false, n);
          for (const Clause& c : clauses) check.add(c);
          EXPECT_EQ(Minisat::toInt(check.solver.solve_assumptions(back)), 1) << what << ": no core";
        }
      }
      if (!plain.solver.okay()) break;
      Clause c;
      for (int j = 3; j > 0; --j) c.push_back(rlit());
      add(c);
    }
    chrono_backtracks += any.solver.chrono_backtracks + some.solver.chrono_backtracks;
  }
  // Both answers occur, and the one-level backtracks are many.
  EXPECT_GT(calls[0], 30);
  EXPECT_GT(calls[1], 50);
  EXPECT_GT(chrono_backtracks, 10000u) << calls[0] << " " << calls[1];
}

// Edge cases of the assumption level: no assumptions (the first decision must not be
// taken for one), an assumption false at level 0, complementary assumptions, an
// assumption its predecessors imply false, and clauses unsatisfiable on their own.
TEST(MiniSatExt, OneLevelEdgeCases) {
  struct Case {
    const char* what;
    std::vector<Clause> clauses;
    std::vector<int> assumed;
    int expect;  // 0 satisfiable, 1 unsatisfiable
    std::vector<int> conflict;  // the expected final conflict (signed, any order)
  };
  const Case cases[] = {
      {"no assumptions, satisfiable", {{1, 2}, {-1, 2}, {1, -2, 3}}, {}, 0, {}},
      {"no assumptions, search conflicts on the first decision", {{1, 2}, {1, -2}, {-1, 3}, {-1, -3, 4}}, {}, 0, {}},
      {"no assumptions, unsatisfiable", {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}}, {}, 1, {}},
      {"assumption false at level 0", {{-1}, {2, 3}}, {2, 1}, 1, {-1}},
      {"complementary assumptions", {{2, 3}}, {1, 2, -1}, 1, {-1, 1}},
      {"implied false by an earlier one", {{-1, 2}, {-2, -3}}, {1, 4, 3}, 1, {-1, -3}},
      {"unsatisfiable with the assumptions left out", {{1}, {-1, 2}, {-2}}, {3}, 1, {}},
  };
  for (const Case& c : cases) {
    Oracle o(true, 5);
    for (const Clause& cl : c.clauses) o.add(cl);
    Minisat::vec<Minisat::Lit> as;
    for (int l : c.assumed) as.push(lit_of(l));
    const Minisat::lbool r = o.solver.solve_assumptions(as);
    ASSERT_EQ(Minisat::toInt(r), c.expect) << c.what;
    check_answer(5, c.clauses, c.assumed, o.solver, r, c.what);
    if (c.expect == 1) {
      std::vector<int> got;
      for (int i = 0; i < o.solver.conflict.size(); ++i) got.push_back(signed_of(o.solver.conflict[i]));
      std::sort(got.begin(), got.end());
      std::vector<int> want = c.conflict;
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want) << c.what;
    }
  }
}

// A literal that fails by propagation alone: false at level 0, or leading to a conflict;
// one that propagation does not refute (even if search would) does not fail, and the
// solver answers its next call as before.
TEST(MiniSatExt, FailsAloneByPropagationOnly) {
  struct Case {
    const char* what;
    std::vector<Clause> clauses;
    int lit;
    bool fails;
  };
  const Case cases[] = {
      {"false at level 0", {{-1}, {2, 3}}, 1, true},
      {"true at level 0", {{1}, {2, 3}}, 1, false},
      {"propagates to a conflict", {{-1, 2}, {-1, 3}, {-2, -3}}, 1, true},
      {"free", {{-1, 2}, {2, 3}}, 1, false},
      {"refuted only by search", {{-1, 2, 3}, {-1, 2, -3}, {-1, -2, 3}, {-1, -2, -3}}, 1, false},
  };
  for (const Case& c : cases) {
    Oracle o(true, 4);
    for (const Clause& cl : c.clauses) o.add(cl);
    EXPECT_EQ(o.solver.fails_alone(lit_of(c.lit)), c.fails) << c.what;
    Minisat::vec<Minisat::Lit> as;
    as.push(lit_of(c.lit));
    const Minisat::lbool r = o.solver.solve_assumptions(as);
    EXPECT_EQ(Minisat::toInt(r), satisfiable(4, c.clauses, {c.lit}) ? 0 : 1) << c.what;
    check_answer(4, c.clauses, {c.lit}, o.solver, r, c.what);
  }
}

}  // namespace

namespace {

// The decision streak stops a call that decides that many variables in a row without a
// conflict, and only such a call: the search that meets conflicts on the way (five
// pigeons in four holes, decided before the free variables) still answers, and the
// solver answers its next call in full once the streak is off.
TEST(MiniSatExt, DecisionStreakStopsOnlyConflictFreeDescents) {
  const int holes = 4, pigeons = 5, hole_vars = holes * pigeons, free_vars = 100;
  const int n = hole_vars + free_vars;
  auto at = [&](int p, int h) { return 1 + p * holes + h; };
  std::vector<Clause> pigeonhole;
  for (int p = 0; p < pigeons; ++p) {
    Clause some;
    for (int h = 0; h < holes; ++h) some.push_back(at(p, h));
    pigeonhole.push_back(some);
  }
  for (int h = 0; h < holes; ++h)
    for (int p = 0; p < pigeons; ++p)
      for (int q = p + 1; q < pigeons; ++q) pigeonhole.push_back({-at(p, h), -at(q, h)});
  // The free variables: a chain that any assignment with no two neighbours false meets.
  std::vector<Clause> chain;
  for (int v = hole_vars + 1; v < n; ++v) chain.push_back({v, v + 1});

  {
    Oracle o(true, n);
    for (const Clause& c : chain) o.add(c);
    const Minisat::vec<Minisat::Lit> none;
    o.solver.decision_streak = 10;
    EXPECT_EQ(Minisat::toInt(o.solver.solve_assumptions(none)), 2) << "descent stopped";
    o.solver.decision_streak = -1;
    const Minisat::lbool r = o.solver.solve_assumptions(none);
    EXPECT_EQ(Minisat::toInt(r), 0) << "the next call without the streak";
    ASSERT_EQ(o.solver.model.size(), o.solver.nVars());
    for (const Clause& c : chain)
      EXPECT_TRUE(o.solver.model[c[0]] == Minisat::lbool(true) || o.solver.model[c[1]] == Minisat::lbool(true));
  }
  {
    Oracle o(true, n);
    for (const Clause& c : pigeonhole) o.add(c);
    for (const Clause& c : chain) o.add(c);
    for (int v = 1; v <= hole_vars; ++v) o.solver.decide_early(v, 1);
    o.solver.decision_streak = hole_vars + 5;
    const Minisat::vec<Minisat::Lit> none;
    EXPECT_EQ(Minisat::toInt(o.solver.solve_assumptions(none)), 1) << "search with conflicts answers";
    EXPECT_GT(o.solver.conflicts, 0u);
  }
}

}  // namespace
