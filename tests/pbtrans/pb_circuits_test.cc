// Adder and sorter translations: the circuits' worked examples, the base search, the node
// budget, and random constraints converted by every strategy, clausified and checked
// against every input assignment (or, for wide constraints, against sampled ones).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "pb_test_util.hh"
#include "pbtrans/pb_clausify.hh"
#include "pbtrans/pb_convert.hh"
#include "sat_oracle.hh"

using namespace pbt;

namespace {

// A Linear record of its own, outside any store.
struct OwnLinear {
  void* mem;
  Linear* c;
  OwnLinear(const std::vector<Lit>& lits, const std::vector<Int>& coefs, Int lo, Int hi) {
    vec<Lit> ps;
    vec<Int> cs;
    for (size_t i = 0; i < lits.size(); i++) {
      ps.push(lits[i]);
      cs.push(coefs[i]);
    }
    mem = malloc(Linear::bytes(ps.size()));
    c = new (mem) Linear(ps, cs, lo, hi);
  }
  ~OwnLinear() { free(mem); }
  OwnLinear(const OwnLinear&) = delete;
  OwnLinear& operator=(const OwnLinear&) = delete;
};

Formula atom(Var v) { return Formula(Lit(v)); }

// Variable v has the value of bit v of `bits`.
bool value(Formula f, uint64_t bits, int nvars) {
  FEnv::AtomMap<char> values(0);
  for (int v = 0; v < nvars; v++) values.set(v, (char)((bits >> v) & 1));
  return eval(f, values);
}

Int weightedSum(const Linear& c, uint64_t bits) {
  Int sum = 0;
  for (int i = 0; i < c.size; i++)
    if ((((bits >> var(c[i])) & 1) != 0) != sign(c[i])) sum += c(i);
  return sum;
}

bool holds(const Linear& c, Int sum) {
  return (c.lo == Int_MIN || sum >= c.lo) && (c.hi == Int_MAX || sum <= c.hi);
}

std::string text(const Linear& c) {
  std::string s = c.lo == Int_MIN ? "" : std::to_string(c.lo) + " <= ";
  for (int i = 0; i < c.size; i++)
    s += (i ? " + " : "") + std::to_string(c(i)) + (sign(c[i]) ? "~x" : "x") + std::to_string(var(c[i]));
  return s + (c.hi == Int_MAX ? "" : " <= " + std::to_string(c.hi));
}

struct Strategy {
  const char* name;
  ConvertT kind;
  double bdd_thres, sort_thres;
};

// Mixed with both budgets zero, so that adders take every constraint whose diagram needs
// a new node; mixed with a zero diagram budget and a sorter budget that always suffices.
// The fallbacks come first: nodes are shared for the whole run, and a diagram that an
// earlier strategy built already costs nothing.
const Strategy adders_after_both = {"mixed, adders after both", CONVERT_MIXED, 0.0, 0.0};
const Strategy sorters_after_diagram = {"mixed, sorters after the diagram", CONVERT_MIXED, 0.0, 1e12};
const Strategy strategies[] = {
    adders_after_both,
    sorters_after_diagram,
    {"adders", CONVERT_ADDERS, 3.0, 20.0},
    {"sorters", CONVERT_SORTERS, 3.0, 20.0},
    {"mixed", CONVERT_MIXED, 3.0, 20.0},
    {"diagram", CONVERT_BDD, 3.0, 20.0},
};

// Converts c by the strategy; the node table's mark stack must be left empty.
void convertBy(const Strategy& st, Linear& c, vec<Formula>& out) {
  opt_convert = st.kind;
  opt_bdd_thres = st.bdd_thres;
  opt_sort_thres = st.sort_thres;
  testing::internal::CaptureStderr();  // abandoned sorters say so
  convertConstraint(c, out);
  testing::internal::GetCapturedStderr();
  opt_convert = CONVERT_MIXED;
  opt_bdd_thres = 3.0;
  opt_sort_thres = 20.0;
  EXPECT_EQ(FEnv::stack.size(), 0) << "a mark left on the stack";
}

// The clauses of the formulas asserted, over variables 1 .. n for the inputs.
std::vector<LitVector> clausesOf(const vec<Formula>& fs, int n) {
  Solver s;
  for (int v = 0; v < n; v++) s.newVar();
  clausify(s, fs);
  return read_db(*s.cdcl_backend, false).all();
}

LitVector assumptionsOf(uint64_t bits, int n) {
  LitVector a;
  for (int v = 0; v < n; v++) a.push_back((bits >> v) & 1 ? v + 1 : -(v + 1));
  return a;
}

// Distinct variables 0 .. n-1 with random signs, coefficients 1 .. max_coef in ascending
// order (as stored), and a lower, an upper or both bounds within reach of the sum.
std::unique_ptr<OwnLinear> randomLinear(std::mt19937_64& rng, int n, Int max_coef) {
  std::vector<Int> coefs;
  Int total = 0;
  for (int i = 0; i < n; i++) coefs.push_back(1 + (Int)(rng() % (uint64_t)max_coef));
  std::sort(coefs.begin(), coefs.end());
  std::vector<Lit> lits;
  for (int i = 0; i < n; i++) {
    lits.push_back(Lit(i, rng() % 3 == 0));
    total += coefs[i];
  }
  Int lo = Int_MIN, hi = Int_MAX;
  switch (rng() % 3) {
    case 0: lo = 1 + (Int)(rng() % (uint64_t)total); break;
    case 1: hi = (Int)(rng() % (uint64_t)total); break;
    default:
      lo = (Int)(rng() % (uint64_t)(total + 1));
      hi = lo + (Int)(rng() % (uint64_t)(total - lo + 1));
  }
  return std::unique_ptr<OwnLinear>(new OwnLinear(lits, coefs, lo, hi));
}

}  // namespace

//=================================================================================================
// Circuits.

TEST(PbAdders, WorkedExamples) {
  Formula a = atom(0), b = atom(1), c = atom(2), x = atom(3), y = atom(4), z = atom(5);
  EXPECT_EQ(fa_sum(_1_, _1_, _0_), _0_);
  EXPECT_EQ(fa_sum(x, ~x, y), ~y);
  EXPECT_EQ(fa_sum(x, x, x), x);
  EXPECT_EQ(fa_carry(_0_, y, z), And(y, z));
  EXPECT_EQ(fa_carry(_1_, y, z), Or(y, z));
  EXPECT_EQ(fa_carry(x, ~x, z), z);
  EXPECT_EQ(fa_carry(x, y, ~x), y);
  // Operand order and negating all three give the same node.
  EXPECT_EQ(fa_sum(x, y, z), fa_sum(z, x, y));
  EXPECT_EQ(fa_sum(~x, y, z), ~fa_sum(x, y, z));
  EXPECT_EQ(fa_carry(~x, ~y, ~z), ~fa_carry(z, y, x));

  vec<Formula> one, none, out;
  one.push(x);
  rippleAdder(one, none, out);
  ASSERT_EQ(out.size(), 1);
  EXPECT_EQ(out[0], x);
  rippleAdder(none, none, out);
  EXPECT_EQ(out.size(), 0);

  vec<Formula> abc;
  vec<Int> ones;
  for (Formula f : {a, b, c}) abc.push(f);
  for (int i = 0; i < 3; i++) ones.push(1);
  out.clear();
  addPb(abc, ones, out, 30);
  ASSERT_EQ(out.size(), 2);
  EXPECT_EQ(out[0], fa_sum(a, b, c));
  EXPECT_EQ(out[1], fa_carry(a, b, c));

  // 2a + 3b with no exact bit: only whether the sum reaches 1.
  vec<Formula> ab;
  vec<Int> cs;
  ab.push(a);
  ab.push(b);
  cs.push(2);
  cs.push(3);
  out.clear();
  addPb(ab, cs, out, 0);
  ASSERT_EQ(out.size(), 1);
  for (unsigned bits = 0; bits < 4; bits++) EXPECT_EQ(value(out[0], bits, 2), bits != 0);

  vec<Int> zeros;
  zeros.push(0);
  zeros.push(0);
  out.clear();
  addPb(ab, zeros, out, 5);
  EXPECT_EQ(out.size(), 0);
  lte(none, abc, out);
  EXPECT_EQ(out.size(), 0);

  OwnLinear cost({Lit(0), Lit(1), Lit(2)}, {3, 4, 7}, 5, Int_MAX);
  EXPECT_EQ(estimatedAdderCost(*cost.c), 6);
}

// ripple-carry and column sums agree with arithmetic on every assignment of 5 inputs.
TEST(PbAdders, SumsAreBinaryArithmetic) {
  const int n = 5;
  vec<Formula> xs, ys, ps;
  vec<Int> cs;
  for (int v = 0; v < 3; v++) xs.push(atom(v));
  for (int v = 3; v < n; v++) ys.push(atom(v));
  const Int weights[n] = {5, 12, 7, 1, 30};
  for (int v = 0; v < n; v++) {
    ps.push(atom(v));
    cs.push(weights[v]);
  }
  vec<Formula> ripple, exact, capped;
  rippleAdder(xs, ys, ripple);
  addPb(ps, cs, exact, 30);
  addPb(ps, cs, capped, 4);  // 4 exact bits, then "at least 16"
  ASSERT_EQ(capped.size(), 5);
  for (unsigned bits = 0; bits < (1u << n); bits++) {
    auto number = [&](const vec<Formula>& fs, int count) {
      Int r = 0;
      for (int i = 0; i < count && i < fs.size(); i++) r |= (Int)value(fs[i], bits, n) << i;
      return r;
    };
    Int x = bits & 7, y = (bits >> 3) & 3, s = 0;
    for (int v = 0; v < n; v++) s += ((bits >> v) & 1) * weights[v];
    EXPECT_EQ(number(ripple, 8), x + y) << bits;
    EXPECT_EQ(number(exact, 8), s) << bits;
    EXPECT_EQ(number(capped, 4), s % 16) << bits;
    EXPECT_EQ(value(capped[4], bits, n), s >= 16) << bits;
  }
}

TEST(PbSorters, WorkedExamples) {
  Formula a = atom(0), b = atom(1), c = atom(2);
  vec<Formula> fs;
  for (Formula f : {a, b, c}) fs.push(f);
  oddEvenSort(fs);
  ASSERT_EQ(fs.size(), 3);
  for (unsigned bits = 0; bits < 8; bits++)
    for (int i = 0; i < 3; i++)
      EXPECT_EQ(value(fs[i], bits, 3), __builtin_popcount(bits) >= i + 1) << bits << " " << i;

  vec<Formula> single, empty;
  single.push(a);
  oddEvenSort(single);
  oddEvenSort(empty);
  ASSERT_EQ(single.size(), 1);
  EXPECT_EQ(single[0], a);
  EXPECT_EQ(empty.size(), 0);

  // Cs = (2, 0, 1): a twice and c once.
  vec<int> counts;
  counts.push(2);
  counts.push(0);
  counts.push(1);
  vec<Formula> abc, sorted;
  for (Formula f : {a, b, c}) abc.push(f);
  buildSorter(abc, counts, sorted);
  ASSERT_EQ(sorted.size(), 3);
  for (unsigned bits = 0; bits < 8; bits++) {
    int trues = 2 * (bits & 1) + ((bits >> 2) & 1);
    for (int i = 0; i < 3; i++) EXPECT_EQ(value(sorted[i], bits, 3), trues >= i + 1) << bits << " " << i;
  }

  vec<int> base, digits;
  base.push(2);
  base.push(3);
  convert(23, base, digits);
  ASSERT_EQ(digits.size(), 3);
  EXPECT_EQ(digits[0], 1);
  EXPECT_EQ(digits[1], 2);
  EXPECT_EQ(digits[2], 3);
  vec<int> none, big;
  bool overflow = false;
  try {
    convert((Int)1 << 40, none, big);
  } catch (Exception_IntOverflow& e) {
    overflow = true;
    xfree(e.where);  // the thrower's copy, the catcher's to free
  }
  EXPECT_TRUE(overflow);

  // A digit value above every sorted output of its digit: the sum can not reach it.
  vec<vec<Formula>> outs;
  outs.push();
  outs[0].push(a);
  vec<int> two;
  two.push(2);
  EXPECT_EQ(lexComp(1, two, outs), _0_);
}

// Sorted vectors of every length up to 9 (padding included) against counting.
TEST(PbSorters, SortedOutputsCountTheTrueInputs) {
  for (int n = 1; n <= 9; n++) {
    vec<Formula> fs;
    for (int v = 0; v < n; v++) fs.push(atom(v));
    oddEvenSort(fs);
    ASSERT_EQ(fs.size(), n);
    for (unsigned bits = 0; bits < (1u << n); bits++)
      for (int i = 0; i < n; i++)
        ASSERT_EQ(value(fs[i], bits, n), __builtin_popcount(bits) >= i + 1) << n << " " << bits << " " << i;
  }
}

//=================================================================================================
// Base search.

namespace {

// The least total sorter input over every base, without pruning: at each digit the
// remainders and the incoming carries; at the top digit the quotients.
Int bruteBaseCost(const std::vector<Int>& seq, Int carries) {
  Int top = 0;
  for (Int s : seq) top += s;
  if (seq.empty()) return top;
  Int best = top;
  for (int p : {2, 3, 5, 7, 11, 13, 17}) {
    Int rest = carries;
    std::vector<Int> next;
    for (Int s : seq) {
      rest += s % p;
      if (s / p > 0) next.push_back(s / p);
    }
    best = std::min(best, rest + bruteBaseCost(next, rest / p));
  }
  return best;
}

}  // namespace

TEST(PbSorters, BaseSearchFindsTheCheapestBase) {
  struct Row {
    std::vector<Int> seq;
    std::vector<int> base;
    int cost;
  };
  const Row rows[] = {{{3, 5}, {3}, 4}, {{1, 1, 1}, {}, 3}};
  for (const Row& r : rows) {
    vec<Int> seq, rhs;
    for (Int s : r.seq) seq.push(s);
    vec<int> base, best;
    int best_cost = INT32_MAX;
    optimizeBase(seq, 0, rhs, 0, base, best_cost, best);
    EXPECT_EQ(best_cost, r.cost);
    EXPECT_EQ(std::vector<int>(best.begin(), best.end()), r.base);
  }

  std::mt19937_64 rng(5);
  for (int round = 0; round < 200; round++) {
    std::vector<Int> seq;
    int n = 1 + (int)(rng() % 5);
    for (int i = 0; i < n; i++) seq.push_back(1 + (Int)(rng() % 300));
    vec<Int> s, rhs;
    for (Int x : seq) s.push(x);
    vec<int> base, best;
    int best_cost = INT32_MAX;
    optimizeBase(s, 0, rhs, 0, base, best_cost, best);
    ASSERT_EQ(best_cost, bruteBaseCost(seq, 0)) << "round " << round;
  }
}

//=================================================================================================
// The node budget.

TEST(PbSorters, TooBigTranslationsTakeBackTheirNodesAndTheirMark) {
  // Variables no other test uses, so that no node of these networks exists beforehand.
  OwnLinear c({Lit(100), Lit(101), Lit(102), Lit(103), Lit(104)}, {3, 5, 6, 9, 13}, 11, 27);
  int before = FEnv::nodeCount();
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(buildConstraint(*c.c, -1), _undef_);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "c c Too Big exception\n");
  EXPECT_EQ(FEnv::nodeCount(), before);
  EXPECT_EQ(FEnv::stack.size(), 0);

  // A budget that lets the first digits be built and stops a later one: the same.
  Formula full = buildConstraint(*c.c, INT32_MAX);
  ASSERT_NE(full, _undef_);
  int needed = FEnv::nodeCount() - before;
  ASSERT_GT(needed, 4);
  int mid = FEnv::nodeCount();
  EXPECT_EQ(buildConstraint(*c.c, needed), full) << "built again, every node is shared";
  EXPECT_EQ(FEnv::nodeCount(), mid);

  // On fresh variables the network is new; a budget below its size abandons it.
  OwnLinear d({Lit(110), Lit(111), Lit(112), Lit(113), Lit(114)}, {3, 5, 6, 9, 13}, 11, 27);
  testing::internal::CaptureStderr();
  EXPECT_EQ(buildConstraint(*d.c, needed - 1), _undef_);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "c c Too Big exception\n");
  EXPECT_EQ(FEnv::nodeCount(), mid);
  EXPECT_EQ(FEnv::stack.size(), 0);
  EXPECT_NE(buildConstraint(*d.c, needed), _undef_);

  // Unbounded both ways: true once the sorters are built.
  OwnLinear u({Lit(0), Lit(1)}, {1, 2}, Int_MIN, Int_MAX);
  EXPECT_EQ(buildConstraint(*u.c, INT32_MAX), _1_);

  // The mixed strategy falls back in order: with no diagram budget the sorter's formula,
  // with no sorter budget either the adders' formulas (all shared, hence equal).
  vec<Formula> sorterPath, adderPath, adders;
  convertBy(sorters_after_diagram, *d.c, sorterPath);
  ASSERT_EQ(sorterPath.size(), 1);
  EXPECT_EQ(sorterPath[0], buildConstraint(*d.c, INT32_MAX));
  convertBy(adders_after_both, *d.c, adderPath);
  linearAddition(*d.c, adders);
  ASSERT_EQ(adderPath.size(), adders.size());
  for (int i = 0; i < adders.size(); i++) EXPECT_EQ(adderPath[i], adders[i]);
}

//=================================================================================================
// Random constraints, every strategy, every assignment.

TEST(PbConversion, RandomConstraintsMeanExactlyTheirBounds) {
  std::mt19937_64 rng(1789);
  for (int round = 0; round < 250; round++) {
    int n = 1 + (int)(rng() % 7);
    std::unique_ptr<OwnLinear> own = randomLinear(rng, n, 64);
    Linear& c = *own->c;
    for (const Strategy& st : strategies) {
      SCOPED_TRACE(std::string(st.name) + ", round " + std::to_string(round) + ": " + text(c));
      vec<Formula> fs;
      convertBy(st, c, fs);
      SatOracle oracle(clausesOf(fs, n));
      for (uint64_t bits = 0; bits < (1u << n); bits++) {
        bool expected = holds(c, weightedSum(c, bits));
        bool all = true;
        for (int i = 0; i < fs.size(); i++) all = all && value(fs[i], bits, n);
        ASSERT_EQ(all, expected) << "formulas, assignment " << bits;
        ASSERT_EQ(oracle.satisfiable(assumptionsOf(bits, n)), expected) << "clauses, assignment " << bits;
      }
    }
  }
}

// Wide constraints with weights in the thousands: sampled assignments, half of them just
// below or just above a bound, where carries and the overflow bit decide.
TEST(PbConversion, WideConstraintsAgreeOnSampledAssignments) {
  std::mt19937_64 rng(4242);
  const Strategy* wide[] = {&strategies[2], &strategies[3], &strategies[4]};
  for (int round = 0; round < 6; round++) {
    int n = 40 + (int)(rng() % 21);
    std::unique_ptr<OwnLinear> own = randomLinear(rng, n, 5000);
    Linear& c = *own->c;
    for (const Strategy* st : wide) {
      SCOPED_TRACE(std::string(st->name) + ", round " + std::to_string(round) + ": " + text(c));
      vec<Formula> fs;
      convertBy(*st, c, fs);
      SatOracle oracle(clausesOf(fs, n));
      for (int sample = 0; sample < 60; sample++) {
        uint64_t bits = 0;
        if (sample % 2 == 0) {
          bits = rng() & ((n == 64 ? 0 : (uint64_t)1 << n) - 1);
        } else {
          // Make terms true in random order until the sum passes a bound; keep the
          // assignment just before or just after that step.
          Int target = c.lo != Int_MIN && (c.hi == Int_MAX || rng() % 2) ? c.lo : c.hi;
          std::vector<int> order(n);
          for (int i = 0; i < n; i++) order[i] = i;
          std::shuffle(order.begin(), order.end(), rng);
          for (int i = 0; i < n; i++)
            if (sign(c[i])) bits |= (uint64_t)1 << var(c[i]);  // every term false
          bool after = rng() % 2;
          Int sum = 0;
          for (int i : order) {
            if (sum + c(i) > target) {
              if (after) bits ^= (uint64_t)1 << var(c[i]);
              break;
            }
            sum += c(i);
            bits ^= (uint64_t)1 << var(c[i]);
          }
        }
        bool expected = holds(c, weightedSum(c, bits));
        ASSERT_EQ(oracle.satisfiable(assumptionsOf(bits, n)), expected)
            << "assignment " << bits << ", sum " << weightedSum(c, bits);
      }
    }
  }
}
