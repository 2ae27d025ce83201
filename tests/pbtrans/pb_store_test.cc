// The constraint store: normalisation, overflow, propagation and rewriting before
// conversion, and the decision-diagram conversion.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pb_test_util.hh"
#include "pbtrans/pb_solver.hh"
#include "sat_oracle.hh"

using namespace pbt;

namespace {

// Terms written as "3x", "~y", "2~z" over named variables of the store.
struct Term {
  Int coef;
  std::string name;
  bool negated;
};

Term parseTerm(PbSolver& s, const std::string& text) {
  size_t i = 0;
  while (i < text.size() && isdigit((unsigned char)text[i])) i++;
  Int coef = i == 0 ? 1 : std::stoll(text.substr(0, i));
  bool neg = i < text.size() && text[i] == '~';
  std::string name = text.substr(i + (neg ? 1 : 0));
  s.getVar(name.c_str());
  return Term{coef, name, neg};
}

void add(PbSolver& s, std::vector<std::string> terms, Int rhs, int relation) {
  vec<Lit> ps;
  vec<Int> cs;
  for (const std::string& t : terms) {
    Term term = parseTerm(s, t);
    ps.push(Lit(s.getVar(term.name.c_str()), term.negated));
    cs.push(term.coef);
  }
  s.addConstr(ps, cs, rhs, relation);
}

std::string termText(PbSolver& s, Int coef, Lit p) {
  std::string t = coef == 1 ? "" : std::to_string(coef);
  return t + (sign(p) ? "~" : "") + s.variable_names[var(p)];
}

// The stored constraints as text: "2y + 2z + 3x >= 4", "1 <= ~x + ~y <= 1".
std::vector<std::string> stored(PbSolver& s) {
  std::vector<std::string> out;
  for (int i = 0; i < s.constraints.size(); i++) {
    if (s.constraints[i] == nullptr) continue;
    Linear& c = *s.constraints[i];
    std::string sum;
    for (int k = 0; k < c.size; k++) sum += (k ? " + " : "") + termText(s, c(k), c[k]);
    if (c.hi == Int_MAX)
      out.push_back(sum + " >= " + std::to_string(c.lo));
    else if (c.lo == Int_MIN)
      out.push_back(sum + " <= " + std::to_string(c.hi));
    else
      out.push_back(std::to_string(c.lo) + " <= " + sum + " <= " + std::to_string(c.hi));
  }
  return out;
}

std::vector<std::string> units(PbSolver& s) {
  std::vector<std::string> out;
  for (int i = 0; i < s.trail.size(); i++) out.push_back(termText(s, 1, s.trail[i]));
  return out;
}

}  // namespace

TEST(PbStore, NormalisationWorkedExamples) {
  struct Row {
    std::vector<std::string> terms;
    Int rhs;
    int relation;
    std::vector<std::string> stored, units;
    bool consistent;
  };
  const Row rows[] = {
      {{"3x", "2y", "2z"}, 4, 1, {"2y + 2z + 3x >= 4"}, {}, true},
      {{"3x", "2y"}, 4, 1, {}, {"x", "y"}, true},
      {{"2x", "2y", "2z"}, 3, 1, {"x + y + z >= 2"}, {}, true},
      {{"x", "~x"}, 1, 1, {}, {}, true},
      {{"5x"}, 2, 1, {}, {"x"}, true},
      {{"4x", "4y"}, 5, -1, {"~x + ~y >= 1"}, {}, true},
      {{"x", "y"}, 1, 0, {"x + y >= 1", "~x + ~y >= 1"}, {}, true},
      {{"x", "y"}, 1, 2, {}, {"y", "x"}, true},
      {{"x", "y"}, 1, -2, {}, {"~y", "~x"}, true},
      {{"x", "x", "2y"}, 2, 1, {"x + y >= 1"}, {}, true},
      {{"3x", "~y", "2y"}, 2, 1, {"y + x >= 1"}, {}, true},  // clamped, not re-sorted
      {{"x", "y"}, 3, 1, {}, {"y", "x"}, false},
      {{"x"}, -1, -1, {}, {"~x"}, false},
      {{}, 0, -1, {}, {}, true},
  };
  for (const Row& r : rows) {
    PbSolver s;
    add(s, r.terms, r.rhs, r.relation);
    std::string what = "constraint #" + std::to_string(&r - rows);
    EXPECT_EQ(stored(s), r.stored) << what;
    EXPECT_EQ(units(s), r.units) << what;
    EXPECT_EQ(s.consistent, r.consistent) << what;
  }
}

TEST(PbStore, TrueLiteralsThatReachTheBoundStoreAndAssertNothing) {
  PbSolver s;
  add(s, {"x"}, 1, 1);
  ASSERT_EQ(units(s), std::vector<std::string>{"x"});
  add(s, {"x", "y", "2z"}, 1, 1);
  EXPECT_TRUE(stored(s).empty());
  EXPECT_EQ(units(s), std::vector<std::string>{"x"});
  // Once inconsistent, nothing more is stored.
  add(s, {"~x"}, 1, 1);
  EXPECT_FALSE(s.consistent);
  add(s, {"y", "z"}, 1, 1);
  EXPECT_TRUE(stored(s).empty());
}

TEST(PbStoreDeath, CoefficientsBeyondTheRangeEndTheRun) {
  const Int big = (Int)1 << 62;
  struct Row {
    std::vector<Int> coefs;
    Int rhs;
    int relation;
    bool one_variable;  // every term over the same variable
  };
  const Row rows[] = {
      {{big, big}, 1, 1, false},       // the coefficient total
      {{big, big}, 1, -1, false},      // the same through the at-most form
      {{INT64_MIN}, 0, -1, false},     // negating the coefficient
      {{1}, INT64_MIN, -1, false},     // negating the bound
      {{1}, INT64_MAX, 2, false},      // strict: bound + 1
      {{INT64_MAX, 1}, 1, 1, true},    // merging two occurrences of one variable
  };
  for (const Row& r : rows) {
    EXPECT_EXIT(
        {
          PbSolver s;
          vec<Lit> ps;
          vec<Int> cs;
          for (size_t i = 0; i < r.coefs.size(); i++) {
            std::string name = r.one_variable ? "x" : "v" + std::to_string(i);
            ps.push(Lit(s.getVar(name.c_str())));
            cs.push(r.coefs[i]);
          }
          s.addConstr(ps, cs, r.rhs, r.relation);
          fprintf(stderr, "no overflow\n");
          exit(0);
        },
        testing::ExitedWithCode(1), "ERROR! Too large constants encountered in constraint\\.")
        << "row " << (&r - rows);
  }
}

//=================================================================================================
// Propagation and rewriting.

namespace {
void store(PbSolver& s, std::vector<std::string> terms, Int lo, Int hi = Int_MAX) {
  vec<Lit> ps;
  vec<Int> cs;
  for (const std::string& t : terms) {
    Term term = parseTerm(s, t);
    ps.push(Lit(s.getVar(term.name.c_str()), term.negated));
    cs.push(term.coef);
  }
  s.storePb(ps, cs, lo, hi);
}
}  // namespace

TEST(PbRewrite, ClauseLikeConstraintsBecomeClauses) {
  {
    PbSolver s;
    store(s, {"x", "y", "z"}, 1);
    ASSERT_TRUE(s.rewriteAlmostClauses());
    EXPECT_TRUE(stored(s).empty());
    EXPECT_EQ(read_db(*s.backend.cdcl_backend).clauses, (std::vector<LitVector>{{1, 2, 3}}));
  }
  {
    // n = 1: the clause of b, c, d; a is too small to matter.
    PbSolver s;
    store(s, {"a", "2b", "2c", "2d"}, 2);
    ASSERT_TRUE(s.rewriteAlmostClauses());
    EXPECT_TRUE(stored(s).empty());
    EXPECT_EQ(read_db(*s.backend.cdcl_backend).clauses, (std::vector<LitVector>{{2, 3, 4}}));
  }
  {
    // Three trailing terms at the bound: split on a fresh variable.
    PbSolver s;
    store(s, {"2a", "2b", "3c", "3d", "3e"}, 3);
    ASSERT_TRUE(s.rewriteAlmostClauses());
    EXPECT_EQ(s.variable_names[5], std::string("@split0"));
    EXPECT_EQ(read_db(*s.backend.cdcl_backend).clauses, (std::vector<LitVector>{{3, 4, 5, 6}}));
    EXPECT_EQ(stored(s), std::vector<std::string>{"2a + 2b + 3~@split0 >= 3"});
  }
  {
    // Two trailing terms at the bound and n > 1: unchanged.
    PbSolver s;
    store(s, {"a", "b", "2c", "2d"}, 2);
    ASSERT_TRUE(s.rewriteAlmostClauses());
    EXPECT_EQ(stored(s), std::vector<std::string>{"a + b + 2c + 2d >= 2"});
  }
}

TEST(PbRewrite, PropagationRemovesAndShrinksConstraints) {
  {
    PbSolver s;
    store(s, {"y", "2x"}, 2);
    s.backend.addUnit(Lit(s.getVar("x")));
    s.propagate();
    EXPECT_TRUE(stored(s).empty()) << "satisfied for good";
  }
  {
    // hi = 1 and a coefficient of 2: that literal is false.
    PbSolver s;
    store(s, {"a", "2b"}, Int_MIN, 1);
    Linear& c = *s.constraints[0];
    EXPECT_FALSE(s.propagate(c)) << "the upper bound stays: total 1 is not below hi 1";
    EXPECT_EQ(c.size, 1);
    EXPECT_EQ(units(s), std::vector<std::string>{"~b"});
  }
  {
    // Forcing chains through two constraints to a fixpoint.
    PbSolver s;
    store(s, {"a", "b"}, 2);   // a and b
    store(s, {"~b", "c"}, 1);  // b implies c
    store(s, {"~c", "2d", "2e"}, 4);
    s.backend.addUnit(Lit(s.getVar("a")));
    s.propagate();
    EXPECT_TRUE(s.consistent);
    EXPECT_EQ(units(s), (std::vector<std::string>{"a", "b", "c", "e", "d"}));
    EXPECT_TRUE(stored(s).empty());
  }
  {
    PbSolver s;
    store(s, {"a", "b"}, 2);
    store(s, {"~a", "~b"}, 1);
    s.backend.addUnit(Lit(s.getVar("a")));
    s.propagate();
    EXPECT_FALSE(s.consistent);
  }
}

TEST(PbRewrite, TheTwoHalvesOfAnEqualityMerge) {
  PbSolver s;
  add(s, {"x", "y"}, 1, 0);
  s.findIntervals();
  EXPECT_EQ(stored(s), std::vector<std::string>{"1 <= ~x + ~y <= 1"});
  PbSolver t;
  add(t, {"x", "y", "z"}, 1, 1);
  add(t, {"x", "y", "z"}, 2, 1);
  t.findIntervals();
  EXPECT_EQ(stored(t), std::vector<std::string>{"x + y + z >= 2"});
}

//=================================================================================================
// Decision diagrams.

TEST(PbBdd, DiagramWorkedExamples) {
  PbSolver s;
  store(s, {"x1", "x2", "x3"}, 2);
  Formula x1 = Formula(Lit(0)), x2 = Formula(Lit(1)), x3 = Formula(Lit(2));
  EXPECT_EQ(convertToBdd(*s.constraints[0], INT32_MAX), ITE(x3, Or(x1, x2), And(x1, x2)));

  store(s, {"~x1"}, 1);
  EXPECT_EQ(convertToBdd(*s.constraints[1], INT32_MAX), ~x1);

  // A budget of 0 abandons a diagram that needs nodes, and leaves the table as it was.
  PbSolver t;
  for (int i = 0; i < 300; i++) t.getVar(("v" + std::to_string(i)).c_str());
  store(t, {"2v297", "3v298", "4v299"}, 5);
  int before = FEnv::nodeCount();
  EXPECT_EQ(convertToBdd(*t.constraints[0], 0), _undef_);
  EXPECT_EQ(FEnv::nodeCount(), before);
  EXPECT_EQ(FEnv::stack.size(), 0);
}

TEST(PbBdd, TransformLeavesTheClausesOfTheConstraintInTheBackend) {
  // 2a + 3b + 4c >= 5 through transform; the clauses are checked by brute force over
  // the fresh variables, for every assignment of a, b and c.
  PbSolver s;
  add(s, {"2a", "3b", "4c"}, 5, 1);
  ASSERT_TRUE(s.transform(CONVERT_BDD));
  EXPECT_EQ(s.constraints.size(), 0);
  DbContents db = read_db(*s.backend.cdcl_backend);
  int nv = s.backend.nVars();
  ASSERT_LE(nv, 12);
  for (unsigned in = 0; in < 8; in++) {
    bool expected = 2 * (in & 1) + 3 * ((in >> 1) & 1) + 4 * ((in >> 2) & 1) >= 5;
    bool found = false;
    for (unsigned aux = 0; aux < (1u << (nv - 3)) && !found; aux++) {
      unsigned bits = in | (aux << 3);
      bool ok = true;
      for (const LitVector& c : db.all()) {
        bool sat = false;
        for (LINT l : c) sat = sat || (((bits >> (std::llabs(l) - 1)) & 1) == (l > 0 ? 1u : 0u));
        ok = ok && sat;
      }
      found = ok;
    }
    EXPECT_EQ(found, expected) << "inputs " << in;
  }
}

// 100,000 terms: the diagram's paths go that deep, far deeper than the call stack goes.
// The mixed conversion (the bridge's and the OPB reader's) gives the diagram up by its
// budget and falls back to adders; MiniSat checks the clauses on assignments at, just
// below and around the bound. The sorter is given no budget: it too is given up, and an
// abandoned conversion leaves nothing behind, but trying it would take most of the time.
TEST(PbBdd, AHundredThousandTermsConvertWithoutTheCallStack) {
  const int n = 100000;
  const Int bound = 100000;
  PbSolver s;
  vec<Lit> ps;
  vec<Int> cs;
  std::vector<Int> weight(n);
  for (int i = 0; i < n; i++) {
    weight[i] = (i + 1) % 7 + 1;
    ps.push(Lit(s.getVar(("x" + std::to_string(i + 1)).c_str())));
    cs.push(weight[i]);
  }
  ASSERT_TRUE(s.addConstr(ps, cs, bound, 1));
  opt_sort_thres = 0.0;
  testing::internal::CaptureStderr();  // the abandoned sorter says so
  ASSERT_TRUE(s.transform(CONVERT_MIXED));
  testing::internal::GetCapturedStderr();
  opt_sort_thres = 20.0;
  EXPECT_EQ(FEnv::stack.size(), 0);
  // Some two million clauses: moved, not copied, into the oracle's input.
  DbContents db = read_db(*s.backend.cdcl_backend);
  ASSERT_TRUE(db.consistent);
  std::vector<LitVector> clauses = std::move(db.clauses);
  for (LINT u : db.units) clauses.push_back({u});
  SatOracle oracle(clauses);
  clauses.clear();

  // Terms made true in order while they fit: exactly the bound, as weight 1 comes every
  // seventh term.
  std::vector<bool> at_bound(n);
  Int sum = 0;
  for (int i = 0; i < n; i++)
    if (sum + weight[i] <= bound) {
      at_bound[i] = true;
      sum += weight[i];
    }
  ASSERT_EQ(sum, bound);
  std::vector<bool> below = at_bound;
  for (int i = n - 1; i >= 0; i--)
    if (below[i] && weight[i] == 1) {
      below[i] = false;
      break;
    }
  std::vector<std::vector<bool>> assignments = {std::vector<bool>(n, true), std::vector<bool>(n, false), at_bound,
                                                below};
  // A quarter of the terms at random: the sum lands on either side of the bound.
  std::mt19937 rng(100000);
  for (int k = 0; k < 4; k++) {
    std::vector<bool> a(n);
    for (int i = 0; i < n; i++) a[i] = rng() % 4 == 0;
    assignments.push_back(a);
  }
  int holding = 0;
  for (size_t k = 0; k < assignments.size(); k++) {
    LitVector assumptions;
    Int total = 0;
    for (int i = 0; i < n; i++) {
      assumptions.push_back(assignments[k][i] ? i + 1 : -(i + 1));
      if (assignments[k][i]) total += weight[i];
    }
    holding += total >= bound;
    EXPECT_EQ(oracle.satisfiable(assumptions), total >= bound) << "assignment " << k << ", sum " << total;
  }
  EXPECT_GT(holding, 2);
  EXPECT_LT(holding, (int)assignments.size() - 2);
}
