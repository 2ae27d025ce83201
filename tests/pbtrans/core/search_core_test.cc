// The search pieces the clause database and the simplifier share: the activity heap, the
// decision order, the activity bookkeeping, clause normalisation and the progress rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pbtrans/core/search_core.hh"

using namespace pbt;

namespace {

void fill(vec<Lit>& out, const std::vector<int>& codes) {
  for (int c : codes) out.push(Lit::fromInt(c));
}

std::vector<int> codes(const vec<Lit>& v) {
  std::vector<int> out;
  for (int i = 0; i < v.size(); i++) out.push_back(toInt(v[i]));
  return out;
}

}  // namespace

// Random inserts, removals and activity increases against a model set: every removeMax
// is the most active variable still inside, and inHeap follows the model.
TEST(PbCoreHeap, RemovesTheMostActiveUnderInsertsAndIncreases) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; round++) {
    int n = 1 + (int)(rng() % 60);
    vec<double> activity;
    for (int i = 0; i < n; i++) activity.push((double)(rng() % 1000000) + i * 1e-3);  // distinct
    Heap heap(activity);
    std::set<Var> inside;
    for (int step = 0; step < 400; step++) {
      Var v = (Var)(rng() % n);
      switch (rng() % 3) {
        case 0:
          if (!heap.inHeap(v)) heap.insert(v), inside.insert(v);
          break;
        case 1:
          activity[v] += (double)(rng() % 500000);
          if (heap.inHeap(v)) heap.increase(v);
          break;
        default:
          if (!inside.empty()) {
            Var best = *std::max_element(inside.begin(), inside.end(),
                                         [&](Var a, Var b) { return activity[a] < activity[b]; });
            ASSERT_EQ(heap.removeMax(), best) << "round " << round << " step " << step;
            inside.erase(best);
          }
      }
      ASSERT_EQ(heap.empty(), inside.empty());
      for (Var x = 0; x < n; x++) ASSERT_EQ(heap.inHeap(x), inside.count(x) == 1) << x;
    }
  }
}

// Without random choices: the most active unassigned decision variable, in its preferred
// polarity (negative unless l_True is preferred), or lit_Undef.
TEST(PbCoreVarOrder, TakesTheMostActiveUnassignedDecisionVariable) {
  struct Row {
    std::vector<double> activity;
    std::vector<int> assignment;  // lbool values
    std::vector<bool> decision;
    std::vector<int> polarity;  // lbool values
    int expected;               // literal code, -2 for lit_Undef
  };
  const Row rows[] = {
      {{1, 5, 3}, {0, 0, 0}, {true, true, true}, {0, 0, 0}, toInt(Lit(1, true))},
      {{1, 5, 3}, {0, 1, 0}, {true, true, true}, {0, 0, 0}, toInt(Lit(2, true))},
      {{1, 5, 3}, {0, -1, 0}, {true, true, true}, {0, 0, 1}, toInt(Lit(2, false))},
      {{1, 5, 3}, {0, 0, 0}, {true, true, true}, {0, 1, 0}, toInt(Lit(1, false))},
      {{1, 5, 3}, {0, 0, 0}, {true, true, true}, {0, -1, 0}, toInt(Lit(1, true))},
      {{1, 5, 3}, {0, 0, 0}, {true, false, false}, {1, 1, 1}, toInt(Lit(0, false))},
      {{1, 5, 3}, {1, -1, 1}, {true, true, true}, {0, 0, 0}, toInt(lit_Undef)},
      {{}, {}, {}, {}, toInt(lit_Undef)},
  };
  for (size_t r = 0; r < sizeof(rows) / sizeof(rows[0]); r++) {
    const Row& row = rows[r];
    vec<lbool> assignment;
    vec<double> activity;
    vec<char> polarity;
    VarOrder order(assignment, activity);
    for (size_t v = 0; v < row.activity.size(); v++) {
      assignment.push(l_Undef);
      activity.push(row.activity[v]);
      polarity.push((char)row.polarity[v]);
      order.newVar(row.decision[v]);
    }
    for (size_t v = 0; v < row.assignment.size(); v++) assignment[v] = lbool(row.assignment[v]);
    EXPECT_EQ(toInt(order.select(0.0, polarity)), row.expected) << "row " << r;
  }
}

// A variable passed over while assigned, or chosen, is back in the order once undone.
TEST(PbCoreVarOrder, UndoneVariablesAreCandidatesAgain) {
  vec<lbool> assignment;
  vec<double> activity;
  vec<char> polarity;
  VarOrder order(assignment, activity);
  for (double a : {4.0, 3.0, 2.0}) {
    assignment.push(l_Undef);
    activity.push(a);
    polarity.push((char)l_True.toInt());
    order.newVar(true);
  }
  assignment[0] = l_True;
  ASSERT_EQ(order.select(0.0, polarity), Lit(1));  // var 0 left the heap on the way
  assignment[1] = l_False;
  ASSERT_EQ(order.select(0.0, polarity), Lit(2));
  assignment[2] = l_True;
  EXPECT_EQ(order.select(0.0, polarity), lit_Undef);
  for (Var v = 2; v >= 0; v--) {
    assignment[v] = l_Undef;
    order.undo(v);
    order.undo(v);  // a second undo leaves the heap as it is
  }
  for (Var v = 0; v < 3; v++) {
    ASSERT_EQ(order.select(0.0, polarity), Lit(v));
    assignment[v] = l_True;
  }
  EXPECT_EQ(order.select(0.0, polarity), lit_Undef);
}

// Random decisions alone (frequency 1) still never pick an assigned variable or one
// without its decision flag, and the random draws do reach the others.
TEST(PbCoreVarOrder, RandomChoicesKeepToUnassignedDecisionVariables) {
  vec<lbool> assignment;
  vec<double> activity;
  vec<char> polarity;
  VarOrder order(assignment, activity);
  const int n = 12;
  for (int v = 0; v < n; v++) {
    assignment.push(v % 4 == 1 ? l_False : l_Undef);
    activity.push(0.0);
    polarity.push((char)l_Undef.toInt());
    order.newVar(v % 3 != 0);
  }
  std::set<Var> seen;
  for (int draw = 0; draw < 500; draw++) {
    Lit p = order.select(1.0, polarity);
    ASSERT_NE(p, lit_Undef);
    Var v = var(p);
    ASSERT_TRUE(v % 4 != 1 && v % 3 != 0) << "picked " << v;
    seen.insert(v);
    order.undo(v);
  }
  EXPECT_EQ(seen, (std::set<Var>{2, 4, 7, 8, 10, 11}));
}

// Activities and the increment shrink together once one passes 1e100, so the order of the
// variables and the weight of later bumps stay as they were; a negative decay multiplier
// freezes the order.
TEST(PbCoreSearchCore, BumpsRescaleTogetherAndKeepTheOrder) {
  SearchCore core;
  for (int i = 0; i < 3; i++) core.newVar(true);
  core.var_bump = 6e99;
  core.varBumpActivity(1);
  core.varBumpActivity(0);
  core.varBumpActivity(0);  // 1.2e100: rescaled
  EXPECT_DOUBLE_EQ(core.var_activity[0], 1.2);
  EXPECT_DOUBLE_EQ(core.var_activity[1], 0.6);
  EXPECT_DOUBLE_EQ(core.var_bump, 0.6);
  core.varBumpActivity(2);
  core.varBumpActivity(2);
  core.varBumpActivity(2);  // 1.8: now ahead of var 0
  EXPECT_EQ(core.chooseDecision(0.0), Lit(2, true));
  EXPECT_EQ(core.chooseDecision(0.0), Lit(0, true));
  EXPECT_EQ(core.chooseDecision(0.0), Lit(1, true));

  SearchParams params;
  core.setDecays(params);
  core.decayActivities();
  EXPECT_DOUBLE_EQ(core.var_bump, 0.6 / 0.95);
  EXPECT_DOUBLE_EQ(core.clause_bump, 1 / 0.999);

  core.var_decay_mult = -1;
  double before = core.var_bump;
  core.decayActivities();
  core.varBumpActivity(1);
  EXPECT_EQ(core.var_bump, before);
  EXPECT_DOUBLE_EQ(core.var_activity[1], 0.6);
  EXPECT_DOUBLE_EQ(core.clause_bump, 1 / 0.999 / 0.999);
}

// Clause normalisation: ascending codes, duplicates dropped, a literal beside its negation.
TEST(PbCoreClauses, SortUniqueAndTautology) {
  struct Row {
    std::vector<int> in, sorted;
    bool tautology;
  };
  const Row rows[] = {
      {{}, {}, false},
      {{5}, {5}, false},
      {{6, 6, 6}, {6}, false},
      {{9, 2, 7, 2, 9}, {2, 7, 9}, false},
      {{3, 8, 2}, {2, 3, 8}, true},   // 2 and 3: variable 1 in both signs
      {{4, 7, 6, 4}, {4, 6, 7}, true},
      {{1, 2}, {1, 2}, false},        // different variables side by side
  };
  for (const Row& row : rows) {
    vec<Lit> clause;
    fill(clause, row.in);
    sortUnique(clause);
    EXPECT_EQ(codes(clause), row.sorted);
    EXPECT_EQ(tautology(clause), row.tautology) << ::testing::PrintToString(row.sorted);
  }
  vec<int> ints;
  for (int x : {3, -1, 3, 0, -1}) ints.push(x);
  sortUnique(ints);
  ASSERT_EQ(ints.size(), 3);
  EXPECT_EQ(ints[0], -1);
  EXPECT_EQ(ints[1], 0);
  EXPECT_EQ(ints[2], 3);
}

// The progress table's lines, byte for byte, as both searches print them with -v.
TEST(PbCoreReport, RuleAndRows) {
  ::testing::internal::CaptureStderr();
  reportSearchRule();
  reportSearchRow(12, 340, 5678, 113, 0, 0, 0.0);
  reportSearchRow(1234567, 34, 102, 7, 4, 30, 0.123456);
  std::string out = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out,
            "c ==============================================================================\n"
            "c |        12 |     340     5678 |     113       0        0     0.0 |  0.000 % |\n"
            "c |   1234567 |      34      102 |       7       4       30     7.5 | 12.346 % |\n");
}
