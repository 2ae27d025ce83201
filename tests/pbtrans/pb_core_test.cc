// The translator's containers, its clause database, the formula table and the polarity
// clausifier.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "pb_test_util.hh"
#include "pbtrans/core/pb_types.hh"
#include "pbtrans/pb_clausify.hh"
#include "pbtrans/pb_formula.hh"
#include "pbtrans/pb_hardware.hh"
#include "sat_oracle.hh"

using namespace pbt;

//=================================================================================================
// Containers.

TEST(PbContainers, VecGrowsByHalfAndKeepsItsBufferWhenCleared) {
  const int pushes[] = {1, 2, 3, 4, 6, 9, 13};
  const int capacities[] = {2, 2, 3, 5, 8, 12, 18};
  for (int row = 0; row < 7; row++) {
    vec<int> v;
    for (int i = 0; i < pushes[row]; i++) v.push(i);
    EXPECT_EQ(v.capacity(), capacities[row]) << pushes[row] << " pushes";
    EXPECT_EQ(v.last(), pushes[row] - 1);
  }
  vec<int> never;
  never.clear(false);
  EXPECT_FALSE(never.allocated());
  vec<int> filled;
  for (int i = 0; i < 9; i++) filled.push(i);
  filled.clear(false);
  EXPECT_EQ(filled.size(), 0);
  EXPECT_EQ(filled.capacity(), 12);
  filled.clear(true);
  EXPECT_FALSE(filled.allocated());

  // A vec of vec releases its inner buffers (checked under ASan).
  vec<vec<int>> nested;
  nested.growTo(3);
  nested[1].push(7);
  nested.clear(true);
}

TEST(PbContainers, SortIsDeterministicAndAgreesWithStdSort) {
  std::mt19937 rng(5);
  for (int n = 0; n < 60; n++) {
    vec<Pair<int, int>> v;
    std::vector<Pair<int, int>> ref;
    for (int i = 0; i < n; i++) {
      Pair<int, int> p((int)(rng() % 5), (int)(rng() % 4));
      v.push(p);
      ref.push_back(p);
    }
    double seed = sort_seed_default;
    sort(v.begin(), v.size(), LessThan_default<Pair<int, int>>(), seed);
    std::sort(ref.begin(), ref.end());
    for (int i = 0; i < n; i++) ASSERT_TRUE(v[i] == ref[i]) << "n=" << n << " i=" << i;
    if (n < 16)
      EXPECT_EQ(seed, sort_seed_default) << "selection sort draws no pivot";
    else
      EXPECT_NE(seed, sort_seed_default);
  }
}

TEST(PbContainers, StackAllocFillsBlocksAndGivesBigRequestsTheirOwn) {
  StackAlloc a;
  const char* const* first = a.currentBlock();
  char** p = nullptr;
  for (int i = 0; i < 10; i++) p = a.alloc(1000);
  EXPECT_EQ(p, (char**)first + 9000);
  EXPECT_EQ(a.usedSlots(), 10000);

  // A request above 1000 slots that does not fit gets a block of its own; the current
  // block goes on filling.
  char** big = a.alloc(1001);
  big[1000] = nullptr;  // the whole request is usable
  EXPECT_EQ(a.currentBlock(), first);
  EXPECT_EQ(a.usedSlots(), 10000);

  a.alloc(1000);
  EXPECT_NE(a.currentBlock(), first) << "the eleventh request starts a second block";
  EXPECT_EQ(a.usedSlots(), 1000);
  a.clear();
  EXPECT_EQ(a.usedSlots(), 0);
}

TEST(PbContainers, TextHelpers) {
  vec<char*> tokens;
  splitString(",a,,bc,", ",", tokens);
  ASSERT_EQ(tokens.size(), 2);
  EXPECT_STREQ(tokens[0], "a");
  EXPECT_STREQ(tokens[1], "bc");
  for (int i = 0; i < tokens.size(); i++) xfree(tokens[i]);
  tokens.clear();
  splitString(",,,", ",", tokens);
  EXPECT_EQ(tokens.size(), 0);

  EXPECT_EQ(toint(-2147483648LL), INT32_MIN);
  bool thrown = false;
  try {
    toint(2147483648LL);
  } catch (Exception_IntOverflow& e) {
    thrown = true;
    EXPECT_STREQ(e.where, "toint");
    xfree(e.where);
  }
  EXPECT_TRUE(thrown);

  const Int values[] = {Int_MIN, Int_MAX, -5, 0};
  const char* texts[] = {"-oo", "+oo", "-5", "0"};
  for (int i = 0; i < 4; i++) {
    char* t = toString(values[i]);
    EXPECT_STREQ(t, texts[i]);
    xfree(t);
  }

  // Progress output never reaches standard output.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  reportf("a\nb");
  reportf("x\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "c a\nc bx\n");
}

//=================================================================================================
// Clause database.

namespace {
Lit L(int v) { return Lit(v); }
vec<Lit>& lits(vec<Lit>& out, std::initializer_list<Lit> ps) {
  out.clear();
  for (Lit p : ps) out.push(p);
  return out;
}
}  // namespace

TEST(PbClauseDb, NewClauseSimplifiesAgainstTheTopLevel) {
  Solver s;
  for (int i = 0; i < 4; i++) s.newVar();
  vec<Lit> ps;
  s.addClause(lits(ps, {L(0), ~L(0)}));
  s.addClause(lits(ps, {L(2), L(2), L(1)}));
  s.addClause(lits(ps, {L(3), ~L(1), L(2)}));
  DbContents db = read_db(*s.cdcl_backend, false);
  EXPECT_TRUE(db.consistent);
  EXPECT_EQ(db.clauses, (std::vector<LitVector>{{2, 3}, {-2, 3, 4}})) << "sorted, no tautology";

  // (a, b) and then ~a: simplifyDB assigns b and drops the satisfied clause.
  Solver t;
  t.newVar();
  t.newVar();
  t.addClause(lits(ps, {L(0), L(1)}));
  t.addUnit(~L(0));
  db = read_db(*t.cdcl_backend);
  EXPECT_EQ(db.units, (std::vector<LINT>{-1, 2}));
  EXPECT_TRUE(db.clauses.empty());
  int trail = t.cdcl_backend->trail.size();
  t.cdcl_backend->simplifyDB();
  EXPECT_EQ(t.cdcl_backend->trail.size(), trail);
}

TEST(PbClauseDb, ContradictionsClearTheFlagAndLaterClausesAreIgnored) {
  vec<Lit> ps;
  {
    Solver s;
    s.newVar();
    s.newVar();
    s.addUnit(~L(0));
    s.addUnit(~L(1));
    s.addClause(lits(ps, {L(0), L(1)}));
    EXPECT_FALSE(s.consistent()) << "all literals false";
    s.addClause(lits(ps, {L(0)}));
    EXPECT_EQ(s.cdcl_backend->trail.size(), 2);
  }
  {
    Solver s;
    s.newVar();
    s.addUnit(L(0));
    s.addUnit(~L(0));
    EXPECT_FALSE(s.consistent()) << "contradicting unit";
  }
  {
    // The conflict appears only when simplifyDB propagates.
    Solver s;
    for (int i = 0; i < 3; i++) s.newVar();
    s.addClause(lits(ps, {~L(0), L(1)}));
    s.addClause(lits(ps, {~L(0), ~L(1), L(2)}));
    s.addClause(lits(ps, {~L(2), ~L(1)}));
    s.addUnit(L(0));
    EXPECT_TRUE(s.consistent());
    s.cdcl_backend->simplifyDB();
    EXPECT_FALSE(s.consistent());
  }
}

TEST(PbClauseDb, SimplifyKeepsWatchesConsistentForLongClauses) {
  // Propagation through clauses of several literals, then export: only unsatisfied
  // clauses remain, with every false literal still inside (no strengthening).
  Solver s;
  for (int i = 0; i < 5; i++) s.newVar();
  vec<Lit> ps;
  s.addClause(lits(ps, {~L(0), L(1), L(2), L(3)}));
  s.addClause(lits(ps, {~L(0), ~L(1)}));
  s.addClause(lits(ps, {~L(0), ~L(2)}));
  s.addClause(lits(ps, {L(3), L(4), L(1)}));
  s.addClause(lits(ps, {L(4), ~L(3), L(2)}));
  s.addUnit(L(0));
  DbContents db = read_db(*s.cdcl_backend);
  EXPECT_TRUE(db.consistent);
  EXPECT_EQ(db.units, (std::vector<LINT>{1, -2, -3, 4, 5}));
  EXPECT_TRUE(db.clauses.empty());
}

//=================================================================================================
// Formula table.

namespace {
Formula atom(int v) { return Formula(Lit(v)); }
bool evalWith(Formula f, std::initializer_list<int> values) {
  FEnv::AtomMap<char> m(0);
  int v = 0;
  for (int x : values) m.set(v++, (char)x);
  return eval(f, m);
}
}  // namespace

TEST(PbFormula, ConstructorsFoldAndShareNodes) {
  Formula a = atom(0), b = atom(1), x = atom(2), y = atom(3);
  EXPECT_EQ(And(a, _1_), a);
  EXPECT_EQ(And(a, ~a), _0_);
  EXPECT_EQ(And(_0_, a), _0_);
  EXPECT_EQ(And(a, b), And(b, a));
  EXPECT_EQ(Or(a, b), ~And(~a, ~b));
  EXPECT_EQ(ITE(x, _1_, _0_), x);
  EXPECT_EQ(ITE(x, _0_, _1_), ~x);
  EXPECT_EQ(ITE(x, y, y), y);
  EXPECT_EQ(ITE(x, a, b), ITE(~x, b, a));
  EXPECT_EQ(ITE(x, ~a, b), ITE(~x, b, ~a));

  Formula eq = ITE(x, y, ~y);
  ASSERT_TRUE(isNode(eq));
  EXPECT_EQ(FEnv::type(eq), FEnv::ft_Equiv);
  const int rows[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (auto& r : rows) EXPECT_EQ(evalWith(eq, {0, 0, r[0], r[1]}), r[0] == r[1]);

  int before = FEnv::nodeCount();
  Formula i1 = ITE(atom(40), atom(41), atom(42));
  Formula i2 = ITE(atom(40), atom(41), atom(42));
  EXPECT_EQ(i1, i2);
  EXPECT_EQ(FEnv::nodeCount(), before + 1);

  EXPECT_FALSE(evalWith(And(a, b), {1, 0}));
  EXPECT_FALSE(evalWith(_0_, {}));
  EXPECT_TRUE(evalWith(_1_, {}));
}

TEST(PbFormula, PopToMarkTakesNodesBackAndRebuildsThemAtTheSameIndices) {
  FEnv::push_mark();
  int mark = FEnv::nodeCount();
  Formula n1 = And(atom(50), atom(51));
  Formula n2 = And(n1, atom(52));
  Formula n3 = ITE(atom(53), n2, atom(50));
  EXPECT_EQ(FEnv::nodes_since_mark(), 3);
  FEnv::pop_to_mark();
  EXPECT_EQ(FEnv::nodeCount(), mark);
  EXPECT_EQ(FEnv::uniqueness_table.size(), mark) << "popped nodes left the table";
  EXPECT_EQ(And(atom(50), atom(51)), n1);
  EXPECT_EQ(And(n1, atom(52)), n2);
  EXPECT_EQ(ITE(atom(53), n2, atom(50)), n3);
  FEnv::drop_mark();
  EXPECT_EQ(FEnv::stack.size(), 0);
}

//=================================================================================================
// Polarity clausifier: worked examples.

namespace {
struct Clausified {
  DbContents db;
  int new_vars;
};
Clausified clausifyRoots(int atoms, std::initializer_list<Formula> roots, bool assert_units = true,
                         vec<Lit>* out = nullptr) {
  Solver s;
  for (int i = 0; i < atoms; i++) s.newVar();
  vec<Formula> rs;
  for (Formula f : roots) rs.push(f);
  if (assert_units)
    clausify(s, rs);
  else
    clausify(s, rs, *out);
  return Clausified{read_db(*s.cdcl_backend, false), s.nVars() - atoms};
}
}  // namespace

TEST(PbClausifier, WorkedExamples) {
  Formula a = atom(0), b = atom(1), c = atom(2), d = atom(3);

  Clausified one = clausifyRoots(0, {_1_});
  EXPECT_EQ(one.new_vars, 1);
  EXPECT_EQ(one.db.units, (std::vector<LINT>{1}));
  EXPECT_TRUE(one.db.consistent);
  EXPECT_FALSE(clausifyRoots(0, {_0_}).db.consistent);

  Clausified at = clausifyRoots(3, {~b});
  EXPECT_EQ(at.new_vars, 0);
  EXPECT_EQ(at.db.units, (std::vector<LINT>{-2}));
  EXPECT_TRUE(at.db.clauses.empty());

  // Or(a, b) used positively: one clause (x, a, b), and the root literal ~x.
  Clausified orr = clausifyRoots(2, {Or(a, b)});
  EXPECT_EQ(orr.new_vars, 1);
  EXPECT_EQ(orr.db.units, (std::vector<LINT>{-3}));
  EXPECT_EQ(orr.db.clauses, (std::vector<LitVector>{{1, 2, 3}}));

  // An unsigned ITE over three atoms: three clauses of three literals and the unit x.
  Formula ite = ITE(a, b, c);
  ASSERT_FALSE(sign(ite));
  Clausified it = clausifyRoots(3, {ite});
  EXPECT_EQ(it.new_vars, 1);
  EXPECT_EQ(it.db.units, (std::vector<LINT>{4}));
  EXPECT_EQ(canonical(it.db.clauses), canonical({{-4, -1, 2}, {-4, 1, 3}, {2, 3, -4}}));

  // And(a, And(b, c)) with the inner node used once: flattened, one variable.
  Clausified flat = clausifyRoots(3, {And(a, And(b, c))});
  EXPECT_EQ(flat.new_vars, 1);
  EXPECT_EQ(canonical(flat.db.clauses), canonical({{-4, 1}, {-4, 2}, {-4, 3}}));
  // Used twice, the inner node gets its own variable.
  Clausified shared = clausifyRoots(4, {And(a, And(b, c)), And(d, And(b, c))});
  EXPECT_EQ(shared.new_vars, 3);

  // A flattened conjunction that holds a conjunct and its negation stays contradictory.
  {
    Solver s;
    for (int i = 0; i < 2; i++) s.newVar();
    vec<Formula> roots;
    roots.push(And(And(a, b), ~a));
    clausify(s, roots);
    EXPECT_FALSE(read_db(*s.cdcl_backend).consistent);
  }

  // A node reached in both polarities keeps one variable and gets both halves.
  vec<Lit> out;
  Clausified both = clausifyRoots(2, {And(a, b), ~And(a, b)}, false, &out);
  EXPECT_EQ(both.new_vars, 1);
  ASSERT_EQ(out.size(), 2);
  EXPECT_EQ(out[0], ~out[1]);
  EXPECT_EQ(canonical(both.db.clauses), canonical({{-3, 1}, {-3, 2}, {3, -1, -2}}));
}

// The clauses in the order the operands are clausified: each node's operands in the order
// of its kind, a conjunction's two-literal clauses each right after its conjunct, and a
// node's own clauses once its operands have theirs. Literals within a clause are sorted by
// the clause database; the order of the clauses and the variables' numbers are the
// translation's.
TEST(PbClausifier, ClausesComeInTheOrderOfTheOperands) {
  Formula a = atom(0), b = atom(1), c = atom(2), d = atom(3);
  struct Row {
    const char* name;
    int atoms;
    Formula root;
    std::vector<LINT> units;
    std::vector<LitVector> clauses;
  };
  const Row rows[] = {
      {"full-adder sum", 3, fa_sum(a, b, c), {4}, {{-1, 2, -3, -4}, {1, -2, -3, -4}, {-1, -2, 3, -4}, {1, 2, 3, -4}}},
      {"negated full-adder sum", 3, ~fa_sum(a, b, c), {-4}, {{-1, -2, -3, 4}, {1, 2, -3, 4}, {-1, 2, 3, 4}, {1, -2, 3, 4}}},
      // The conjunction is asked for in both polarities: its variable 5 gets both halves,
      // the positive one first.
      {"xor of a conjunction", 3, Xor(And(a, b), c), {-4}, {{1, -5}, {2, -5}, {-1, -2, 5}, {-3, 4, -5}, {3, 4, 5}}},
      {"decision over a sum and a carry",
       4,
       ITE(d, fa_sum(a, b, And(c, d)), Or(a, fa_carry(a, b, c))),
       {-5},
       {{3, -7}, {4, -7}, {-3, -4, 7}, {-1, 2, -6, -7}, {1, -2, -6, -7}, {-1, -2, -6, 7}, {1, 2, -6, 7},
        {1, 2, -9}, {1, 3, -9}, {2, 3, -9}, {1, 8, 9}, {-4, 5, 6}, {4, 5, -8}, {5, 6, -8}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Clausified r = clausifyRoots(row.atoms, {row.root});
    EXPECT_EQ(r.db.units, row.units);
    EXPECT_EQ(r.db.clauses, row.clauses);
  }
}

// Formulas as deep as constraints of 300,000 terms make them (a decision diagram tests one
// term per level; a chain of conjunctions is flattened through every level) are walked
// without the call stack, which would not hold a recursion that deep.
TEST(PbClausifier, FormulasThreeHundredThousandLevelsDeep) {
  const int n = 300000;
  Formula conjunction = atom(0), diagram = atom(0);
  for (int i = 1; i < n; i++) {
    conjunction = And(atom(i), conjunction);
    diagram = ITE(atom(i), diagram, atom(n + i));
  }
  struct Row {
    const char* name;
    Formula root;
    int new_vars, clauses;
    size_t longest;  // literals of the longest clause
  };
  const Row rows[] = {
      {"a chain of conjunctions: one variable, a clause per conjunct", conjunction, 1, n, 2},
      {"its negation: one wide clause", ~conjunction, 1, 1, n + 1},
      {"a decision diagram: a variable and three clauses per level", diagram, n - 1, 3 * (n - 1), 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Clausified r = clausifyRoots(2 * n, {row.root});
    EXPECT_TRUE(r.db.consistent);
    EXPECT_EQ(r.new_vars, row.new_vars);
    ASSERT_EQ((int)r.db.clauses.size(), row.clauses);
    size_t longest = 0;
    for (const LitVector& c : r.db.clauses) longest = std::max(longest, c.size());
    EXPECT_EQ(longest, row.longest);
  }
}

//=================================================================================================
// Polarity clausifier against evaluation: random formulas over four atoms. For every
// assignment of the atoms, the clauses with the roots asserted are satisfiable exactly
// when every root evaluates to true.

namespace {
struct Expr {
  enum Kind { ATOM, CONST, NOT, AND, OR, ITE_, EQUIV } kind;
  int atom = 0;
  bool value = false;
  std::vector<Expr> kids;

  bool eval(unsigned bits) const {
    switch (kind) {
      case ATOM: return (bits >> atom) & 1;
      case CONST: return value;
      case NOT: return !kids[0].eval(bits);
      case AND: return kids[0].eval(bits) && kids[1].eval(bits);
      case OR: return kids[0].eval(bits) || kids[1].eval(bits);
      case ITE_: return kids[0].eval(bits) ? kids[1].eval(bits) : kids[2].eval(bits);
      default: return kids[0].eval(bits) == kids[1].eval(bits);
    }
  }
  Formula build() const {
    switch (kind) {
      case ATOM: return atom_formula();
      case CONST: return value ? _1_ : _0_;
      case NOT: return ~kids[0].build();
      case AND: return And(kids[0].build(), kids[1].build());
      case OR: return Or(kids[0].build(), kids[1].build());
      case ITE_: return ITE(kids[0].build(), kids[1].build(), kids[2].build());
      default: {
        Formula l = kids[0].build(), r = kids[1].build();
        return ITE(l, r, ~r);
      }
    }
  }
  Formula atom_formula() const { return Formula(Lit(atom)); }
  std::string text() const {
    static const char* names[] = {"", "", "~", "and", "or", "ite", "equiv"};
    if (kind == ATOM) return "a" + std::to_string(atom);
    if (kind == CONST) return value ? "T" : "F";
    std::string t = std::string("(") + names[kind];
    for (const Expr& k : kids) t += " " + k.text();
    return t + ")";
  }
};

Expr randomExpr(std::mt19937& rng, int depth) {
  Expr e;
  unsigned r = rng() % 100;
  if (depth == 0 || r < 15) {
    if (rng() % 12 == 0) {
      e.kind = Expr::CONST;
      e.value = rng() % 2;
    } else {
      e.kind = Expr::ATOM;
      e.atom = (int)(rng() % 4);
    }
    return e;
  }
  static const Expr::Kind kinds[] = {Expr::NOT, Expr::AND, Expr::AND, Expr::OR, Expr::ITE_, Expr::ITE_, Expr::EQUIV};
  e.kind = kinds[rng() % 7];
  int n = e.kind == Expr::NOT ? 1 : e.kind == Expr::ITE_ ? 3 : 2;
  for (int i = 0; i < n; i++) e.kids.push_back(randomExpr(rng, depth - 1));
  return e;
}
}  // namespace

TEST(PbClausifier, AgreesWithEvaluationOnRandomFormulas) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 400; round++) {
    int nroots = 1 + (int)(rng() % 2);
    std::vector<Expr> exprs;
    for (int i = 0; i < nroots; i++) exprs.push_back(randomExpr(rng, 1 + (int)(rng() % 5)));
    // Sometimes share a sub-formula between the roots, so a node is reached twice.
    if (nroots == 2 && rng() % 2) {
      Expr both;
      both.kind = rng() % 2 ? Expr::AND : Expr::ITE_;
      both.kids = {exprs[0], exprs[1]};
      if (both.kind == Expr::ITE_) both.kids.push_back(exprs[0]);
      exprs[1] = both;
    }

    Solver s;
    for (int i = 0; i < 4; i++) s.newVar();
    vec<Formula> roots;
    for (const Expr& e : exprs) roots.push(e.build());
    for (unsigned bits = 0; bits < 16; bits++) {
      FEnv::AtomMap<char> values(0);
      for (int v = 0; v < 4; v++) values.set(v, (char)((bits >> v) & 1));
      for (int i = 0; i < nroots; i++)
        ASSERT_EQ(eval(roots[i], values), exprs[i].eval(bits)) << "round " << round;
    }
    clausify(s, roots);
    DbContents db = read_db(*s.cdcl_backend, false);
    SatOracle oracle(db.all());
    for (unsigned bits = 0; bits < 16; bits++) {
      bool expected = true;
      for (const Expr& e : exprs) expected = expected && e.eval(bits);
      LitVector assume;
      for (int v = 0; v < 4; v++) assume.push_back((bits >> v) & 1 ? v + 1 : -(v + 1));
      ASSERT_EQ(oracle.satisfiable(assume), expected)
          << "round " << round << " bits " << bits << ": " << exprs[0].text() << " / "
          << (nroots == 2 ? exprs[1].text() : "");
    }
  }
}

// Every circuit variable first takes the value of its node when the atoms take their
// preferred values. Where those values satisfy the roots, the search's first descent is
// that assignment: no conflict, and the model keeps the atoms' values.
TEST(PbClausifier, CircuitVariablesFirstTakeTheirNodesValues) {
  std::mt19937 rng(77);
  int checked = 0;
  for (int round = 0; round < 300; round++) {
    std::vector<Expr> exprs;
    for (int i = 0; i < 2; i++) exprs.push_back(randomExpr(rng, 2 + (int)(rng() % 4)));
    for (unsigned bits = 0; bits < 16; bits++) {
      if (!exprs[0].eval(bits) || !exprs[1].eval(bits)) continue;
      Solver s;
      for (int v = 0; v < 4; v++) s.setPolarity(s.newVar(), (bits >> v) & 1 ? l_True : l_False);
      vec<Formula> roots;
      for (const Expr& e : exprs) roots.push(e.build());
      clausify(s, roots);
      vec<Lit> none;
      ASSERT_TRUE(s.solve(none));
      EXPECT_EQ(s.cdcl_backend->stats.conflict_count, 0)
          << "round " << round << " bits " << bits << ": " << exprs[0].text() << " / " << exprs[1].text();
      for (int v = 0; v < 4; v++) EXPECT_EQ(s.cdcl_backend->model[v] == l_True, ((bits >> v) & 1) != 0);
      checked++;
    }
  }
  EXPECT_GT(checked, 500);
}
