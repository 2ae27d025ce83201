#include <gtest/gtest.h>

#include <string>

#include "wrapper/solver_wrapper.hh"

namespace {

// Records what reaches the back-end hooks, one line per call.
class RecordingWrapper : public SolverWrapperBase<void*> {
public:
  std::vector<std::string> calls;

  void set_level_count(XLINT) override {}
  void init() override {}
  void set_top(LINT) override {}
  LINT get_top() override { return -1; }
  void increase_weight(void*, LINT) override {}
  bool solve() override { return false; }
  std::vector<LINT>& get_model() override { return model; }
  bool has_solution() override { return false; }
  int register_weight(LINT) override { return 0; }
  LINT get_min_unsat_cost() override { return 0; }
  void dump(std::ostream&) override {}

  LINT total() const { return total_soft_weight; }

protected:
  static std::string text(const LitVector& v) {
    std::string s;
    for (LINT l : v) s += " " + std::to_string(l);
    return s;
  }
  void _output_clause(LitVector& v) override { calls.push_back("hard" + text(v)); }
  void* _record_clause(LitVector&) override { return nullptr; }
  void _output_binary_clause(LINT a, LINT b) override { calls.push_back("bin " + std::to_string(a) + " " + std::to_string(b)); }
  void _output_unary_clause(LINT a) override { calls.push_back("unit " + std::to_string(a)); }
  void _output_weighted_clause(LitVector& v, XLINT level, LINT w) override {
    calls.push_back("soft" + text(v) + " @" + std::to_string(level) + " w" + std::to_string(w));
  }
  void _output_unary_weighted_clause(LINT a, XLINT level, LINT w) override {
    calls.push_back("softunit " + std::to_string(a) + " @" + std::to_string(level) + " w" + std::to_string(w));
  }
  void _output_binary_weighted_clause(LINT a, LINT b, XLINT level, LINT w) override {
    calls.push_back("softbin " + std::to_string(a) + " " + std::to_string(b) + " @" +
                    std::to_string(level) + " w" + std::to_string(w));
  }
  void _increase_weight(void*, LINT) override {}

private:
  std::vector<LINT> model;
};

TEST(SolverWrapperBase, NormalisesCountsAndWeighs) {
  RecordingWrapper w;
  LitVector c = {5, -3, 5, 3};
  w.output_clause(c);
  ASSERT_EQ(w.calls.size(), 1u);
  ASSERT_EQ(c.size(), 3u);  // 3 and -3 stay (tautology kept), one 5
  EXPECT_EQ(std::llabs(c[0]), 3);
  EXPECT_EQ(std::llabs(c[1]), 3);
  EXPECT_EQ(c[2], 5);

  w.output_binary_clause(4, 4);
  EXPECT_EQ(w.calls.back(), "unit 4");
  w.output_binary_weighted_clause(4, 4, 0, 7);
  EXPECT_EQ(w.calls.back(), "softunit 4 @0 w7");
  w.output_binary_weighted_clause(-2, 6, 1, 3);
  EXPECT_EQ(w.calls.back(), "softbin -2 6 @1 w3");
  LitVector empty;
  w.output_weighted_clause(empty, 1, 5);
  EXPECT_EQ(w.calls.back(), "soft @1 w5");

  EXPECT_EQ(w.calls.size(), 5u);
  EXPECT_EQ(w.get_clause_count(), 5u);
  EXPECT_EQ(w.get_soft_clauses_weight(), 15);
  EXPECT_EQ(w.get_verbosity(), 2);
}

}  // namespace
