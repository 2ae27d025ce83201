#include <gtest/gtest.h>

#include <string>

#include "support/recording_wrapper.hh"
#include "wrapper/solver_wrapper.hh"

namespace {

// One line per clause the back-end hooks received: the hook, the literals, and for a soft
// clause its level and weight.
std::string text(const RecordedClause& c) {
  static const char* const names[] = {"hard", "bin", "unit", "soft", "softbin", "softunit"};  // by Hook
  std::string s = names[static_cast<int>(c.hook)];
  for (LINT l : c.lits) s += " " + std::to_string(l);
  if (c.soft) s += " @" + std::to_string(c.level) + " w" + std::to_string(c.weight);
  return s;
}

TEST(SolverWrapperBase, NormalisesCountsAndWeighs) {
  RecordingWrapper w;
  LitVector c = {5, -3, 5, 3};
  w.output_clause(c);
  ASSERT_EQ(w.clauses.size(), 1u);
  ASSERT_EQ(c.size(), 3u);  // 3 and -3 stay (tautology kept), one 5
  EXPECT_EQ(std::llabs(c[0]), 3);
  EXPECT_EQ(std::llabs(c[1]), 3);
  EXPECT_EQ(c[2], 5);

  w.output_binary_clause(4, 4);
  EXPECT_EQ(text(w.clauses.back()), "unit 4");
  w.output_binary_weighted_clause(4, 4, 0, 7);
  EXPECT_EQ(text(w.clauses.back()), "softunit 4 @0 w7");
  w.output_binary_weighted_clause(-2, 6, 1, 3);
  EXPECT_EQ(text(w.clauses.back()), "softbin -2 6 @1 w3");
  LitVector empty;
  w.output_weighted_clause(empty, 1, 5);
  EXPECT_EQ(text(w.clauses.back()), "soft @1 w5");

  EXPECT_EQ(w.clauses.size(), 5u);
  EXPECT_EQ(w.get_clause_count(), 5u);
  EXPECT_EQ(w.get_soft_clauses_weight(), 15);
  EXPECT_EQ(w.get_verbosity(), 2);
}

}  // namespace
