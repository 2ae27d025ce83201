// The CNF simplifier against MiniSat on formula families that exercise each of its steps,
// over a table of settings; its clause database and elimination on small worked formulas;
// model extension and its failures; the temporary files; the BCNF bytes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pbtrans/pb_clausify.hh"
#include "pbtrans/simp/simp_solver.hh"
#include "pbtrans/sat_oracle.hh"
#include "support/run.hh"

using namespace pbt;
typedef std::vector<std::vector<int>> Cnf;  // DIMACS literals

namespace {

//=================================================================================================
// Formula families.

Cnf random3Sat(int n, double ratio, std::mt19937& rng) {
  Cnf f;
  int m = (int)(n * ratio);
  for (int i = 0; i < m; i++) {
    std::vector<int> c;
    while (c.size() < 3) {
      int v = 1 + (int)(rng() % n);
      bool dup = false;
      for (int l : c) dup = dup || std::abs(l) == v;
      if (!dup) c.push_back(rng() % 2 ? v : -v);
    }
    f.push_back(c);
  }
  return f;
}

// Tseitin encoding of a random circuit of and, or and xor gates over `inputs` inputs,
// with a few outputs asserted and some random side clauses over the inputs.
Cnf tseitinCircuit(int inputs, int gates, std::mt19937& rng) {
  Cnf f;
  int next = inputs;
  auto sig = [&](int upto) {
    int v = 1 + (int)(rng() % upto);
    return rng() % 2 ? v : -v;
  };
  for (int g = 0; g < gates; g++) {
    int x = ++next;
    int a = sig(x - 1), b = sig(x - 1);
    while (std::abs(b) == std::abs(a)) b = sig(x - 1);
    switch (rng() % 3) {
      case 0:  // x <-> a & b
        f.push_back({-x, a});
        f.push_back({-x, b});
        f.push_back({x, -a, -b});
        break;
      case 1:  // x <-> a | b
        f.push_back({x, -a});
        f.push_back({x, -b});
        f.push_back({-x, a, b});
        break;
      default:  // x <-> a ^ b
        f.push_back({-x, a, b});
        f.push_back({-x, -a, -b});
        f.push_back({x, -a, b});
        f.push_back({x, a, -b});
    }
  }
  for (int i = 0; i < 3; i++) f.push_back({sig(next) > 0 ? next - i : -(next - i)});
  for (int i = 0; i < inputs / 2; i++) f.push_back({sig(inputs), sig(inputs), sig(inputs)});
  return f;
}

// Chains of equivalences x1 <-> x2 <-> ... (sometimes through a negation), closed into a
// ring that may be odd (unsatisfiable), plus random clauses over the chain.
Cnf equivalenceChains(int n, std::mt19937& rng) {
  Cnf f;
  int parity = 0;
  for (int v = 1; v < n; v++) {
    bool neg = rng() % 4 == 0;
    parity ^= neg;
    int w = neg ? -(v + 1) : v + 1;
    f.push_back({-v, w});
    f.push_back({v, -w});
  }
  if (rng() % 3 == 0) {  // the ring: x_n <-> x_1 with a parity that may contradict
    bool neg = rng() % 2;
    int w = (neg ^ parity) ? -1 : 1;
    f.push_back({-n, w});
    f.push_back({n, -w});
  }
  for (int i = 0; i < n / 3; i++) {
    int a = 1 + (int)(rng() % n), b = 1 + (int)(rng() % n);
    if (a != b) f.push_back({rng() % 2 ? a : -a, rng() % 2 ? b : -b});
  }
  return f;
}

// A random base, then for each base clause supersets of it (subsumed), copies, and copies
// with one literal negated plus extra literals (strengthened by self-subsumption).
Cnf subsumedClauses(int n, std::mt19937& rng) {
  Cnf base = random3Sat(n, 3.8, rng);
  Cnf f = base;
  for (const auto& c : base) {
    switch (rng() % 4) {
      case 0: {
        auto d = c;
        d.push_back((rng() % 2 ? 1 : -1) * (1 + (int)(rng() % n)));
        d.push_back((rng() % 2 ? 1 : -1) * (1 + (int)(rng() % n)));
        f.push_back(d);
        break;
      }
      case 1:
        f.push_back(c);
        break;
      case 2: {
        auto d = c;
        d[rng() % d.size()] *= -1;
        d.push_back((rng() % 2 ? 1 : -1) * (1 + (int)(rng() % n)));
        f.push_back(d);
        break;
      }
      default:
        break;
    }
  }
  std::shuffle(f.begin(), f.end(), rng);
  return f;
}

//=================================================================================================

std::vector<LitVector> asLitVectors(const Cnf& f) {
  std::vector<LitVector> out;
  for (const auto& c : f) out.push_back(LitVector(c.begin(), c.end()));
  return out;
}

int varCount(const Cnf& f) {
  int n = 0;
  for (const auto& c : f)
    for (int l : c) n = std::max(n, std::abs(l));
  return n;
}

void load(Simp::Solver& s, const Cnf& f, int vars) {
  while (s.nVars() < vars) s.newVar();
  vec<Lit> ps;
  for (const auto& c : f) {
    ps.clear();
    for (int l : c) ps.push(Lit(std::abs(l) - 1, l < 0));
    s.addClause(ps);
  }
}

// Empty when the model is complete and satisfies f; otherwise what is wrong.
std::string checkModel(const Simp::Solver& s, const Cnf& f, int vars) {
  if (s.model.size() != vars) return "model has " + std::to_string(s.model.size()) + " entries";
  for (int v = 0; v < vars; v++)
    if (s.model[v] != l_True && s.model[v] != l_False) return "variable " + std::to_string(v + 1) + " has no value";
  for (const auto& c : f) {
    bool sat = false;
    for (int l : c) sat = sat || (s.model[std::abs(l) - 1] == (l > 0 ? l_True : l_False));
    if (!sat) return "a clause is violated";
  }
  return "";
}

// The module's settings, restored at the end of a scope.
struct SettingsGuard {
  bool saved[15];
  bool* const flags[15] = {&Simp::opt_var_elim,     &Simp::opt_0sub,         &Simp::opt_1sub,
                           &Simp::opt_repeated_sub, &Simp::opt_def_elim,     &Simp::opt_unit_def,
                           &Simp::opt_hyper1_res,   &Simp::opt_pure_literal, &Simp::opt_asym_branch,
                           &Simp::opt_keep_all,     &Simp::opt_no_random,    &Simp::opt_pre_sat,
                           &Simp::opt_niver,        &Simp::opt_confl_ksub,   &Simp::opt_confl_1sub};
  SettingsGuard() {
    for (int i = 0; i < 15; i++) saved[i] = *flags[i];
  }
  ~SettingsGuard() {
    for (int i = 0; i < 15; i++) *flags[i] = saved[i];
  }
};

struct SettingsRow {
  const char* name;
  void (*apply)();
};

const SettingsRow settings_rows[] = {
    {"defaults", [] {}},
    {"nothing", [] { Simp::opt_var_elim = Simp::opt_0sub = Simp::opt_1sub = false; }},
    {"subsumption only", [] { Simp::opt_var_elim = false; }},
    {"0sub only", [] { Simp::opt_var_elim = Simp::opt_1sub = false; }},
    {"1sub without 0sub", [] { Simp::opt_0sub = false; }},
    {"resolution only", [] { Simp::opt_def_elim = Simp::opt_unit_def = Simp::opt_hyper1_res = false; }},
    {"definitions without hyper-unary", [] { Simp::opt_hyper1_res = false; }},
    {"niver", [] { Simp::opt_niver = true; }},
    {"asymmetric branching and pure literals", [] { Simp::opt_asym_branch = Simp::opt_pure_literal = true; }},
    {"keep learnt and repeated subsumption", [] { Simp::opt_keep_all = Simp::opt_repeated_sub = true; }},
    {"repeated subsumption", [] { Simp::opt_repeated_sub = true; }},
    {"k-level minimisation, no random", [] { Simp::opt_confl_ksub = Simp::opt_no_random = true; }},
    {"no minimisation", [] { Simp::opt_confl_1sub = false; }},
};

struct Family {
  const char* name;
  Cnf (*make)(std::mt19937&);
};

const Family families[] = {
    {"random 3-SAT", [](std::mt19937& r) { return random3Sat(40 + (int)(r() % 30), 4.26, r); }},
    {"Tseitin circuit", [](std::mt19937& r) { return tseitinCircuit(8 + (int)(r() % 6), 25 + (int)(r() % 30), r); }},
    {"equivalence chains", [](std::mt19937& r) { return equivalenceChains(20 + (int)(r() % 40), r); }},
    {"subsumed clauses", [](std::mt19937& r) { return subsumedClauses(30 + (int)(r() % 20), r); }},
};

}  // namespace

//=================================================================================================

TEST(SimpSolver, AnswersEqualMiniSatsAndModelsSatisfyTheOriginalClauses) {
  for (const SettingsRow& row : settings_rows) {
    SettingsGuard guard;
    row.apply();
    for (const Family& fam : families) {
      std::mt19937 rng(1234);
      int sat = 0, unsat = 0, eliminated = 0;
      for (int round = 0; round < 25; round++) {
        Cnf f = fam.make(rng);
        int vars = varCount(f);
        SatOracle oracle(asLitVectors(f));
        bool expected = oracle.satisfiable({});
        Simp::Solver s(Simp::occ_ProblemOnly, nullptr);
        load(s, f, vars);
        bool got = s.solve();
        eliminated += s.nEliminated();
        ASSERT_EQ(got, expected) << row.name << " / " << fam.name << " round " << round;
        if (got) {
          ASSERT_EQ(checkModel(s, f, vars), "") << row.name << " / " << fam.name << " round " << round;
          sat++;
        } else {
          unsat++;
        }
      }
      EXPECT_GT(sat, 0) << row.name << " / " << fam.name;
      if (Simp::opt_var_elim) {
        EXPECT_GT(eliminated, 0) << row.name << " / " << fam.name;
      }
      if (fam.make != families[2].make) {
        EXPECT_GT(unsat, 0) << row.name << " / " << fam.name;
      }
    }
  }
}

TEST(SimpSolver, CircuitDefinitionsAreEliminatedBySubstitution) {
  // A chain of and gates g_i <-> g_(i-1) & a_i, the last one asserted: every gate is found
  // as a definition and substituted away, leaving the inputs forced true.
  Cnf f;
  int n = 12;  // inputs 1..n, gates n+1..2n-1
  int prev = 1;
  for (int i = 2; i <= n; i++) {
    int g = n + i - 1;
    f.push_back({-g, prev});
    f.push_back({-g, i});
    f.push_back({g, -prev, -i});
    prev = g;
  }
  f.push_back({prev});
  Simp::Solver s(Simp::occ_ProblemOnly, nullptr);
  load(s, f, 2 * n - 1);
  ASSERT_TRUE(s.solve());
  EXPECT_EQ(checkModel(s, f, 2 * n - 1), "");
  for (int v = 0; v < n; v++) EXPECT_EQ(s.model[v], l_True) << v;
  EXPECT_EQ(s.nProblemClauses(), 0);
}

TEST(SimpSolver, AssumptionsOnTheTranslatorsFrontThroughTheSimplifyingBackend) {
  // Formulas clausified through the front built with use_cdcl false, then solved under
  // every assignment of their atoms: the atoms are assumed, so they must survive elimination.
  std::mt19937 rng(77);
  for (int round = 0; round < 40; round++) {
    Solver front(false);
    ASSERT_EQ(front.cdcl_backend, nullptr);
    const int atoms = 4;
    vec<Formula> leaves;
    for (int v = 0; v < atoms; v++) leaves.push(Formula(Lit(front.newVar())));
    Formula f = leaves[0];
    for (int k = 0; k < 6; k++) {
      Formula g = leaves[rng() % atoms] ^ (bool)(rng() % 2);
      switch (rng() % 3) {
        case 0: f = And(f, g); break;
        case 1: f = Or(f, g); break;
        default: f = ITE(leaves[rng() % atoms], f, g);
      }
      if (rng() % 3 == 0) f = ~f;
    }
    vec<Formula> roots;
    roots.push(f);
    clausify(front, roots);
    for (unsigned bits = 0; bits < (1u << atoms); bits++) {
      FEnv::AtomMap<char> values(0);
      vec<Lit> assume;
      for (int v = 0; v < atoms; v++) {
        values.set(v, (char)((bits >> v) & 1));
        assume.push(Lit(v, !((bits >> v) & 1)));
      }
      bool expected = front.consistent() && eval(f, values);
      ASSERT_EQ(front.solve(assume), expected) << "round " << round << " bits " << bits;
    }
  }
}

//=================================================================================================
// Worked examples of the clause database and of elimination.

namespace {

std::vector<std::vector<int>> liveClauses(const Simp::Solver& s) {
  std::vector<std::vector<int>> out;
  for (int i = 0; i < s.problem_clauses.size(); i++) {
    Simp::Clause c = s.problem_clauses[i];
    if (c == Simp::Clause_NULL) continue;
    std::vector<int> lits;
    for (int k = 0; k < c->size(); k++) lits.push_back(toInt((*c)[k]));
    std::sort(lits.begin(), lits.end());
    out.push_back(lits);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::vector<int>> records(Simp::Solver& s) {
  s.flushRecords();
  std::vector<std::vector<int>> out;
  FILE* f = fopen(s.elim_file_name, "rb");
  int n;
  while (fread(&n, sizeof n, 1, f) == 1) {
    std::vector<int> lits(n);
    EXPECT_EQ(fread(lits.data(), sizeof(int), n, f), (size_t)n);
    out.push_back(lits);
  }
  fclose(f);
  return out;
}

Simp::Clause add(Simp::Solver& s, std::initializer_list<int> codes) {
  vec<Lit> ps;
  for (int c : codes) ps.push(Lit::fromInt(c));
  return s.addClause(ps);
}

// Variables 0..n-1 as literal codes: x = 2x, ~x = 2x + 1.
int P(int v) { return 2 * v; }
int N(int v) { return 2 * v + 1; }

}  // namespace

TEST(SimpClauseDb, AdditionSubsumptionAndStrengthening) {
  Simp::Solver s(Simp::occ_ProblemOnly, nullptr);
  for (int v = 0; v < 5; v++) s.newVar();
  EXPECT_EQ(add(s, {P(0), N(0), P(1)}), Simp::Clause_NULL);  // tautology
  Simp::Clause xy = add(s, {P(1), P(0), P(0)});
  ASSERT_NE(xy, Simp::Clause_NULL);
  EXPECT_EQ(liveClauses(s), (std::vector<std::vector<int>>{{P(0), P(1)}}));

  add(s, {P(2), P(3), P(4)});
  add(s, {P(2), P(3)});  // subsumes and removes the clause before it
  EXPECT_EQ(s.nProblemClauses(), 2);

  Simp::Clause long_one = add(s, {N(2), P(3), P(4)});
  int id = long_one->id();
  int count = 0;
  // (c d) with (~c d e): self-subsumption strengthens the second to (d e) in place.
  for (int i = 0; i < s.problem_clauses.size(); i++) {
    Simp::Clause c = s.problem_clauses[i];
    if (c != Simp::Clause_NULL && c->size() == 2 && toInt((*c)[0]) == P(2)) s.subsume1(c, &count);
  }
  EXPECT_EQ(count, 1);
  EXPECT_EQ(long_one->id(), id);
  EXPECT_EQ(long_one->size(), 2);
  EXPECT_EQ(s.problem_clauses[id], long_one);
  bool in_set = false;
  for (int i = 0; i < s.strengthened_set.size(); i++) in_set = in_set || s.strengthened_set[i] == long_one;
  EXPECT_TRUE(in_set);

  EXPECT_EQ(add(s, {N(1)}), Simp::Clause_NULL);  // a unit is asserted, never stored
  s.propagateToplevel();
  EXPECT_EQ(s.value(Lit(0)), l_True);  // (x y) with ~y gave x
  EXPECT_EQ(add(s, {N(0)}), Simp::Clause_NULL);
  EXPECT_FALSE(s.consistent);
  EXPECT_EQ(add(s, {P(3), P(4)}), Simp::Clause_NULL);
}

// A clause and its copy with one literal negated: the copy loses that literal, whatever the
// clause's length, wherever the negated literal stands, and wherever the literal with the
// shortest occurrence list stands (the negated literal's list is made longer than the one
// literal without side clauses). Past 32 variables, signature bits are shared between
// literals; below, the negated literal's bit is its own and must leave the signature.
TEST(SimpClauseDb, LongClausesStrengthenTheirCopyWithOneLiteralNegated) {
  struct Row {
    int n, negated, bare;  // clause length; the negated position; the one without side clauses
  };
  const Row rows[] = {{3, 0, 2}, {3, 2, 0}, {20, 7, 3}, {20, 7, 15}, {33, 32, 0},
                      {100, 0, 99}, {100, 99, 50}, {3000, 1500, 2999}, {3000, 2999, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.n) + " " + std::to_string(row.negated) + " " + std::to_string(row.bare));
    Simp::Solver s(Simp::occ_ProblemOnly, nullptr);
    const int y = row.n, z = row.n + 1;
    for (int v = 0; v < row.n + 2; v++) s.newVar();
    vec<Lit> all, copy;
    for (int v = 0; v < row.n; v++) {
      all.push(Lit(v));
      copy.push(Lit(v, v == row.negated));
    }
    Simp::Clause c = s.addClause(all);
    Simp::Clause d = s.addClause(copy);
    ASSERT_NE(c, Simp::Clause_NULL);
    ASSERT_NE(d, Simp::Clause_NULL);
    for (int v = 0; v < row.n; v++)
      if (v != row.bare && v != row.negated) add(s, {P(v), P(y)});
    for (int other : {P(y), P(z), N(z)}) add(s, {N(row.negated), other});
    int count = 0;
    s.subsume1(c, &count);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(d->size(), row.n - 1);
    for (int i = 0; i < d->size(); i++) {
      EXPECT_FALSE(sign((*d)[i]));
      EXPECT_NE(var((*d)[i]), row.negated);
    }
  }
}

// Room for more variables than literal codes can tell apart is beyond any table: the run
// ends as out of memory, never with a wrapped-around size.
TEST(SimpSolverDeathTest, ReservingMoreVariablesThanLiteralsCanCodeEndsTheRun) {
  for (int n : {INT32_MAX, (INT32_MAX - 1) / 2 + 1}) {
    EXPECT_EXIT(
        {
          Simp::Solver s(Simp::occ_ProblemOnly, nullptr);
          s.reserveVars(n);
        },
        testing::ExitedWithCode(1), "Out of memory")
        << n;
  }
}

TEST(SimpElimination, WorkedExamples) {
  const int x = 0, a = 1, b = 2, c = 3, d = 4, q = 5;
  struct Row {
    const char* what;
    std::vector<std::vector<int>> clauses;
    std::vector<std::vector<int>> remaining;  // sorted literal codes
    int records;
  };
  const Row rows[] = {
      {"resolution on (x a) (~x b)", {{P(x), P(a)}, {N(x), P(b)}}, {{P(a), P(b)}}, 2},
      {"gate x <-> a & b with (x c) (x d)",
       {{N(x), P(a)}, {N(x), P(b)}, {P(x), N(a), N(b)}, {P(x), P(c)}, {P(x), P(d)}},
       {{P(a), P(c)}, {P(a), P(d)}, {P(b), P(c)}, {P(b), P(d)}},
       5},
      {"equivalence x <-> q",
       {{P(x), N(q)}, {N(x), P(q)}, {P(x), P(a), P(b)}, {N(x), P(c), P(d)}, {P(x), P(q), P(c)}},
       {{P(q), P(a), P(b)}, {P(q), P(c)}, {N(q), P(c), P(d)}},
       5},
      {"pure x: its clauses go without a resolvent", {{P(x), P(a)}, {P(x), P(b), P(c)}}, {}, 2},
  };
  for (const Row& row : rows) {
    Simp::Solver s(Simp::occ_ProblemOnly, nullptr);
    for (int v = 0; v < 6; v++) s.newVar();
    for (const auto& cl : row.clauses) {
      vec<Lit> ps;
      for (int code : cl) ps.push(Lit::fromInt(code));
      s.addClause(ps);
    }
    ASSERT_TRUE(s.maybeEliminate(x)) << row.what;
    EXPECT_EQ(s.eliminated_vars[x], 1) << row.what;
    EXPECT_EQ(s.value(Var(x)), l_Error) << row.what;
    std::vector<std::vector<int>> want = row.remaining;
    for (auto& w : want) std::sort(w.begin(), w.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(liveClauses(s), want) << row.what;
    auto recs = records(s);
    ASSERT_EQ((int)recs.size(), row.records) << row.what;
    // Every record mentions x, the positive occurrences first.
    bool negative_seen = false;
    for (const auto& r : recs) {
      bool pos = std::find(r.begin(), r.end(), P(x)) != r.end();
      EXPECT_TRUE(pos || std::find(r.begin(), r.end(), N(x)) != r.end()) << row.what;
      if (!pos) negative_seen = true;
      EXPECT_FALSE(pos && negative_seen) << row.what;
    }
  }
}

TEST(SimpElimination, HyperUnaryResolutionAssertsTheNegation) {
  const int x = 0, a = 1, b = 2, c = 3, d = 4;
  Simp::Solver s(Simp::occ_ProblemOnly, nullptr);
  for (int v = 0; v < 5; v++) s.newVar();
  for (auto cl : std::vector<std::vector<int>>{{N(x), P(a)}, {N(x), P(b)}, {N(a), N(b)}, {P(x), P(c)},
                                                {P(x), P(d)}, {P(x), P(c), P(d)}, {N(x), P(c), P(d)}}) {
    vec<Lit> ps;
    for (int code : cl) ps.push(Lit::fromInt(code));
    s.addClause(ps);
  }
  EXPECT_TRUE(s.maybeEliminate(x));
  EXPECT_EQ(s.value(Var(x)), l_False);
  EXPECT_EQ(s.eliminated_vars[x], 0);
}

TEST(SimpModelExtension, EliminatedVariablesGetTheirValueFromTheRecords) {
  const int x = 0, a = 1, b = 2;
  Simp::Solver s(Simp::occ_ProblemOnly, nullptr);
  for (int v = 0; v < 3; v++) s.newVar();
  add(s, {P(x), P(a)});
  add(s, {N(x), P(b)});
  ASSERT_TRUE(s.maybeEliminate(x));
  s.enqueue(Lit(a));
  s.enqueue(~Lit(b));
  s.extendModel();
  ASSERT_EQ(s.model.size(), 3);
  EXPECT_EQ(s.model[x], l_False);
  EXPECT_EQ(s.model[a], l_True);
  EXPECT_EQ(s.model[b], l_False);
  // The records stay for a later extension.
  EXPECT_EQ(records(s).size(), 2u);
}

TEST(SimpModelExtension, ManyRecordsAreAllReadBack) {
  // Far more records than one read takes, of three words each, so that records straddle
  // the reads; the last one alone decides x.
  const int x = 0, y = 1, z = 2;
  Simp::Solver s(Simp::occ_ProblemOnly, nullptr);
  for (int v = 0; v < 3; v++) s.newVar();
  std::vector<int> words;
  for (int i = 0; i < 5000; i++) words.insert(words.end(), {2, P(y), P(z)});
  words.insert(words.end(), {2, N(x), N(z)});
  words.insert(words.end(), {1, P(z)});
  fwrite(words.data(), sizeof(int), words.size(), s.elim_file);
  s.extendModel();
  ASSERT_EQ(s.model.size(), 3);
  EXPECT_EQ(s.model[z], l_True);
  EXPECT_EQ(s.model[x], l_False);
}

TEST(SimpModelExtensionDeathTest, AFailedExtensionIsAnInternalError) {
  // Records that contradict each other, and one cut short: never a model.
  struct Row {
    const char* what;
    std::vector<int> words;
    const char* message;
  };
  const Row rows[] = {
      {"contradicting records", {1, P(0), 1, N(0)}, "does not extend"},
      {"truncated record", {3, P(0)}, "truncated record"},
  };
  for (const Row& row : rows) {
    EXPECT_DEATH(
        {
          Simp::Solver s(Simp::occ_ProblemOnly, nullptr);
          s.newVar();
          fwrite(row.words.data(), sizeof(int), row.words.size(), s.elim_file);
          s.extendModel();
        },
        row.message)
        << row.what;
  }
}

TEST(SimpModelExtensionDeathTest, ALostRecordEndsTheRun) {
  EXPECT_EXIT(
      {
        Simp::Solver s(Simp::occ_ProblemOnly, "/dev/full");
        for (int v = 0; v < 3; v++) s.newVar();
        add(s, {P(0), P(1)});
        add(s, {N(0), P(2)});
        s.solve();
      },
      testing::ExitedWithCode(1), "Could not write the eliminated-clause file");
}

TEST(SimpModelExtensionDeathTest, AnInternalErrorLeavesNoTemporaryFileBehind) {
  // A child with two solvers reports both file names, then a failed extension aborts it.
  int names[2];
  ASSERT_EQ(pipe(names), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(names[0]);
    FILE* to_parent = fdopen(names[1], "w");
    Simp::Solver* s = new Simp::Solver(Simp::occ_ProblemOnly, nullptr);
    Simp::Solver* other = new Simp::Solver(Simp::occ_ProblemOnly, nullptr);
    fprintf(to_parent, "%s\n%s\n", s->elim_file_name, other->elim_file_name);
    fclose(to_parent);
    s->newVar();
    int words[] = {1, P(0), 1, N(0)};
    fwrite(words, sizeof(int), 4, s->elim_file);
    freopen("/dev/null", "w", stderr);
    s->extendModel();
    _exit(0);
  }
  close(names[1]);
  FILE* from_child = fdopen(names[0], "r");
  std::vector<std::string> files;
  char line[256];
  while (fgets(line, sizeof line, from_child) != nullptr) files.push_back(std::string(line, strcspn(line, "\n")));
  fclose(from_child);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  ASSERT_EQ(files.size(), 2u);
  for (const std::string& f : files) EXPECT_EQ(access(f.c_str(), F_OK), -1) << f << " is left behind";
}

//=================================================================================================

TEST(SimpTmpFiles, OneExclusiveOwnerOnlyFilePerSolverRemovedWithIt) {
  ASSERT_EQ(Simp::tmpFileCount(), 0);
  std::string first, second;
  {
    Simp::Solver s(Simp::occ_ProblemOnly, nullptr);
    ASSERT_EQ(Simp::tmpFileCount(), 1);
    first = s.elim_file_name;
    EXPECT_EQ(first.size(), strlen("/tmp/tmp_elims__") + 6);
    EXPECT_EQ(first.compare(0, 16, "/tmp/tmp_elims__"), 0);
    struct stat st;
    ASSERT_EQ(stat(first.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, getuid());
    {
      Simp::Solver t(Simp::occ_Disabled, nullptr);
      second = t.elim_file_name;
      EXPECT_NE(first, second);
      EXPECT_EQ(Simp::tmpFileCount(), 2);
    }
    EXPECT_EQ(access(second.c_str(), F_OK), -1);
    EXPECT_EQ(access(first.c_str(), F_OK), 0);
  }
  EXPECT_EQ(access(first.c_str(), F_OK), -1);
  EXPECT_EQ(Simp::tmpFileCount(), 0);

  // By prefix: both files of one prefix go, and only those.
  TempDir dir;
  std::string pa = dir.path() + "/a_", pb = dir.path() + "/b_";
  char *n1, *n2, *n3;
  Simp::createTmpFile(pa.c_str(), "w+b", n1);
  Simp::createTmpFile(pa.c_str(), "w+b", n2);
  Simp::createTmpFile(pb.c_str(), "w+b", n3);
  std::string s3 = n3;
  EXPECT_STRNE(n1, n2);
  Simp::deleteTmpFile(pa.c_str(), false);
  EXPECT_EQ(Simp::tmpFileCount(), 1);
  EXPECT_EQ(access(s3.c_str(), F_OK), 0);
  Simp::deleteTmpFile(s3.c_str(), true);
  EXPECT_EQ(Simp::tmpFileCount(), 0);
  EXPECT_EQ(access(s3.c_str(), F_OK), -1);
}

TEST(SimpTruthValues, NegationNeverOverflows) {
  EXPECT_EQ(-l_Error, l_Error);
  EXPECT_EQ(litValue(l_Error, ~Lit(0)), l_Error);
  EXPECT_EQ(-l_True, l_False);
  EXPECT_EQ(-l_Undef, l_Undef);
}

//=================================================================================================
// BCNF.

namespace {
std::vector<int> words(const std::string& path) {
  std::string bytes = read_file(path);
  std::vector<int> w(bytes.size() / 4);
  memcpy(w.data(), bytes.data(), w.size() * 4);
  EXPECT_EQ(bytes.size() % 4, 0u);
  return w;
}
int bcnfMagic() {
  int m;
  memcpy(&m, "BCNF", 4);
  return m;
}
}  // namespace

TEST(SimpBcnf, BytesAsLaidOut) {
  TempDir dir;
  std::string empty = dir.path() + "/empty.bcnf", two = dir.path() + "/two.bcnf";
  { Simp::BcnfWriter w(empty.c_str()); }
  EXPECT_EQ(words(empty), (std::vector<int>{bcnfMagic(), 0x01020304, 0, 0, 1, -1}));
  std::string bytes = read_file(empty);
  EXPECT_EQ(bytes.substr(0, 8), std::string("BCNF\x04\x03\x02\x01", 8));
  {
    Simp::BcnfWriter w(two.c_str());
    vec<Lit> ps;
    ps.push(Lit::fromInt(2));
    ps.push(Lit::fromInt(5));
    w.addClause(ps);
    ps.clear();
    ps.push(Lit::fromInt(6));
    w.addClause(ps);
  }
  EXPECT_EQ(words(two), (std::vector<int>{bcnfMagic(), 0x01020304, 4, 2, 6, 2, 2, 5, 1, 6, -1}));
}

TEST(SimpBcnf, ClausesPastTheChunkBufferStartNewChunksOrOneOfTheirOwn) {
  const int cap = Simp::BcnfWriter::chunk_words;
  // Sizes around the buffer: one that fills a chunk of its own, and one longer than the buffer.
  for (int n : {cap - 3, cap + 10}) {
    TempDir dir;
    std::string path = dir.path() + "/big.bcnf";
    {
      Simp::BcnfWriter w(path.c_str());
      vec<Lit> ps;
      ps.push(Lit::fromInt(0));
      ps.push(Lit::fromInt(3));
      w.addClause(ps);
      ps.clear();
      for (int i = 0; i < n; i++) ps.push(Lit::fromInt(2 * i + (i % 2)));
      w.addClause(ps);
      ps.clear();
      ps.push(Lit::fromInt(7));
      w.addClause(ps);
    }
    std::vector<int> w = words(path);
    ASSERT_GE(w.size(), 4u);
    EXPECT_EQ(w[2], n);  // variables: the long clause's last variable is n - 1
    EXPECT_EQ(w[3], 3);
    // Walk the chunks: each ends with -1 at its length word's offset.
    std::vector<std::vector<int>> clauses;
    size_t at = 4;
    while (at < w.size()) {
      int len = w[at];
      ASSERT_LT(at + len, w.size());
      ASSERT_EQ(w[at + len], -1);
      size_t k = at + 1;
      while (k < at + len) {
        int m = w[k];
        clauses.push_back(std::vector<int>(w.begin() + k + 1, w.begin() + k + 1 + m));
        k += m + 1;
      }
      ASSERT_EQ(k, at + len);
      at += len + 1;
    }
    ASSERT_EQ(clauses.size(), 3u);
    EXPECT_EQ(clauses[0], (std::vector<int>{0, 3}));
    ASSERT_EQ((int)clauses[1].size(), n);
    EXPECT_EQ(clauses[1][n - 1], 2 * (n - 1) + ((n - 1) % 2));
    EXPECT_EQ(clauses[2], (std::vector<int>{7}));
  }
}
