// The conversions between signed literals, their codes and MiniSat's literals: round
// trips over both signs and the extremes of each width, and the range checks, which end
// the run with the message of the solver that cannot take the literal.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <minisat/core/SolverTypes.h>

#include "rodozo/rodozo_weighted.hh"
#include "wrapper/literals.hh"

namespace {

// Equals 2 * (2^63 - 1) + 1 = 2^64 - 1, so the codes fill ULINT up to its last value and INT64_MIN
// has no code of its own.
const ULINT kTopCode = ~ULINT(0);  // the code of -INT64_MAX

TEST(Literals, CodesRoundTripOverBothSignsAndTheExtremes) {
  struct Row {
    LINT lit;
    ULINT code;
  };
  // A code is twice the variable, plus one for a negative literal: 5 gives 10 and -5 gives 11.
  // Codes 0 and 1 would belong to variable 0, so the rows start at 2.
  const Row rows[] = {
      {1, 2},
      {-1, 3},
      {5, 10},
      {-5, 11},
      {LINT(MAX_VAR32), ULINT(INT32_MAX) - 1},  // the largest 32-bit codes
      {-LINT(MAX_VAR32), ULINT(INT32_MAX)},
      {LINT(MAX_VAR32) + 1, ULINT(INT32_MAX) + 1},  // the first ones beyond
      {-(LINT(1) << 31), (ULINT(1) << 32) + 1},
      {INT64_MAX, kTopCode - 1},
      {-INT64_MAX, kTopCode},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.lit));
    EXPECT_EQ(to_lit_code(r.lit), r.code);
    EXPECT_EQ(from_lit_code(r.code), r.lit);
    // Shifting out the low bit drops the sign, so both codes of a variable lead back to it: 10 >>
    // 1 and 11 >> 1 are 5.
    EXPECT_EQ(var_of(r.lit), r.code >> 1);
    EXPECT_EQ(signed_lit(var_of(r.lit), r.lit < 0), r.lit);
  }
  EXPECT_EQ(var_of(INT64_MIN), ULINT(1) << 63) << "exact also where -l overflows";
}

// No range check is reached below the limit: the callback would fail the test.
void no_range_error(ULINT v) { ADD_FAILURE() << "range check for variable " << v; }

TEST(Literals, MiniSatLiteralsAndThirtyTwoBitCodesRoundTripUpToTheLimit) {
  const LINT rows[] = {1, -1, 2, -2, 1000, -1000, LINT(MAX_VAR32), -LINT(MAX_VAR32)};
  for (LINT l : rows) {
    SCOPED_TRACE(std::to_string(l));
    const Minisat::Lit p = to_ms_lit(l);
    EXPECT_EQ(p, Minisat::mkLit(static_cast<Minisat::Var>(var_of(l)), l < 0));
    // MiniSat packs a literal the same way, twice the variable plus the sign, so its integer form
    // must equal our code without any offset.
    EXPECT_EQ(static_cast<ULINT>(Minisat::toInt(p)), to_lit_code(l));
    EXPECT_EQ(from_ms_lit(p), l);
    EXPECT_EQ(from_ms_lit(~p), -l);
    EXPECT_EQ(static_cast<ULINT>(to_code32(l, no_range_error)), to_lit_code(l));
  }
  // Both solvers must share this limit, because the rows above and the first rejected literals
  // below are built from MAX_VAR32 alone.
  EXPECT_EQ(MS_MAX_VAR, MAX_VAR32);
  EXPECT_EQ(static_cast<ULINT>(Rodozo::kMaxVar), MAX_VAR32);
}

// Binds the check, which gives the function the one-argument shape that Row::convert needs.
int32_t rodozo_code(LINT l) { return to_code32(l, Rodozo::check_var); }

TEST(LiteralsDeathTest, EachSolverNamesTheLiteralItCannotTake) {
  struct Row {
    int32_t (*convert)(LINT);
    LINT lit;
    std::string message;
  };
  auto ms = [](LINT l) { return Minisat::toInt(to_ms_lit(l)); };
  const std::string minisat = " is too large for MiniSat's 32-bit literals. Exiting.";
  const std::string rodozo = " does not fit in the rodozo solver's 32-bit literals (largest id 1073741823). Exiting.";
  // Rows of both signs show that the variable is checked, not the signed value. -(2^31) would fit
  // an int32_t, but its code 4294967297 cut to 32 bits would become 1.
  const Row rows[] = {
      {ms, LINT(MAX_VAR32) + 1, "Variable id 1073741824" + minisat},
      {ms, -LINT(MAX_VAR32) - 1, "Variable id 1073741824" + minisat},
      {ms, INT64_MAX, "Variable id 9223372036854775807" + minisat},
      {ms, -INT64_MAX, "Variable id 9223372036854775807" + minisat},
      {rodozo_code, LINT(MAX_VAR32) + 1, "Variable id 1073741824" + rodozo},
      {rodozo_code, -(LINT(1) << 31), "Variable id 2147483648" + rodozo},
      {rodozo_code, INT64_MAX, "Variable id 9223372036854775807" + rodozo},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.message);
    // The conversion ends the process, so each row runs in a child. Eq compares the whole error
    // output, so any extra text fails too.
    EXPECT_EXIT(r.convert(r.lit), testing::ExitedWithCode(1), testing::Eq(r.message + "\n"));
  }
}

TEST(Literals, NormalFormIsSortedByVariableWithoutRepeats) {
  struct Row {
    LitVector in, out;
  };
  // In the last row a plain signed comparison would keep the input order. By variable, 2^20 comes
  // before 2^40, so the two swap.
  const Row rows[] = {{{}, {}},
                      {{-7}, {-7}},
                      {{3, -1, 3, 2}, {-1, 2, 3}},
                      {{INT64_MAX, -1, INT64_MAX}, {-1, INT64_MAX}},
                      {{-(LINT(1) << 40), 1 << 20}, {1 << 20, -(LINT(1) << 40)}}};
  for (const Row& r : rows) {
    LitVector v = r.in;
    normalise_clause(v);
    EXPECT_EQ(v, r.out);
    EXPECT_TRUE(is_normalised(v));
  }
  struct Check {
    LitVector clause;
    bool normalised;
  };
  // Opposite signs of one variable are not a repeat, so {1, -1} passes while {1, 1} fails. {-3, 2}
  // ascends as signed numbers but fails, since variable 3 precedes 2.
  const Check checks[] = {{{}, true},       {{1}, true},       {{-1, 2}, true}, {{1, -1}, true},
                          {{2, -1}, false}, {{1, 1}, false},   {{-3, 2}, false}};
  for (const Check& c : checks) EXPECT_EQ(is_normalised(c.clause), c.normalised) << c.clause.size();
}

}  // namespace
