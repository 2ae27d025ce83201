// The bridge from weighted at-most constraints over the system's literals to the
// translator and back (PbCons, encode_atmost_pb), and the encoding dispatchers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "clauses/clause_set.hh"
#include "encodings/pbenc.hh"
#include "encodings/wms_pbenc.hh"
#include "pbtrans/pb_cons.hh"
#include "sat_oracle.hh"
#include "support/run.hh"
#include "wrapper/id_manager.hh"

namespace {

std::vector<LitVector> clauses_by_id(const BasicClauseSet& set) {
  std::vector<LitVector> out;
  for (BasicClause* c : set.sorted_by_id()) out.push_back(c->lits);
  return out;
}

std::vector<LitVector> canonical(std::vector<LitVector> cs) {
  for (LitVector& c : cs) std::sort(c.begin(), c.end());
  std::sort(cs.begin(), cs.end());
  return cs;
}

// Translates through a PbCons of its own, as the pseudo-Boolean bridge does.
bool translate(IDManager& idm, BasicClauseSet& set, const LitVector& lits, const LitVector& weights,
               LINT k) {
  PbCons p;
  p.add_pb_constraint(lits, weights, k, PB_LE);
  return p.transform_pb_constraints(idm, set, CONVERT_BDD);
}

struct Constraint {
  LitVector lits, weights;
  LINT k;
  std::string text() const {
    std::string t;
    for (size_t i = 0; i < lits.size(); i++)
      t += std::to_string(weights[i]) + "*" + std::to_string(lits[i]) + " ";
    return t + "<= " + std::to_string(k);
  }
};

// The translated clauses of `c`, drawn from `top_before` up, must:
// - hold, with an assignment of the input variables, exactly when the weighted sum of the
//   true literals is at most k (MiniSat decides);
// - be hard;
// - use fresh ids top_before + 1 ... top_after, all of them, each first appearing in
//   creation order, and the unit clauses come first.
void check_translation(const Constraint& c, const BasicClauseSet& set, uint64_t top_before,
                       uint64_t top_after, const std::string& where) {
  SCOPED_TRACE(where + ": " + c.text());
  std::vector<LitVector> clauses = clauses_by_id(set);
  std::set<LINT> inputs;
  for (LINT l : c.lits) inputs.insert(std::llabs(l));

  std::set<uint64_t> fresh_seen;
  bool seen_long = false;
  for (BasicClause* cl : set.sorted_by_id()) {
    EXPECT_EQ(cl->weight, set.top_weight) << "every clause is hard";
    if (cl->lits.empty()) continue;  // the shared empty clause keeps its first id
    if (cl->lits.size() > 1) seen_long = true;
    std::set<LINT> distinct(cl->lits.begin(), cl->lits.end());
    EXPECT_EQ(distinct.size(), cl->lits.size()) << "a literal twice in one clause";
    EXPECT_FALSE(seen_long && cl->lits.size() == 1) << "a unit after a longer clause";
    for (LINT l : cl->lits) {
      uint64_t v = (uint64_t)std::llabs(l);
      if (inputs.count((LINT)v)) continue;
      ASSERT_GT(v, top_before);
      ASSERT_LE(v, top_after);
      fresh_seen.insert(v);
    }
    // The fresh ids seen so far are exactly the first ones handed out.
    if (!fresh_seen.empty()) {
      EXPECT_EQ(*fresh_seen.rbegin(), top_before + fresh_seen.size()) << "fresh ids out of order";
    }
  }
  EXPECT_EQ(fresh_seen.size(), top_after - top_before) << "every fresh id is used";

  SatOracle oracle(clauses);
  std::vector<LINT> vars(inputs.begin(), inputs.end());
  for (unsigned bits = 0; bits < (1u << vars.size()); bits++) {
    LitVector assume;
    std::map<LINT, bool> value;
    for (size_t i = 0; i < vars.size(); i++) {
      value[vars[i]] = (bits >> i) & 1;
      assume.push_back(value[vars[i]] ? vars[i] : -vars[i]);
    }
    LINT sum = 0;
    for (size_t i = 0; i < c.lits.size(); i++)
      if (value[std::llabs(c.lits[i])] == (c.lits[i] > 0)) sum += c.weights[i];
    ASSERT_EQ(oracle.satisfiable(assume), sum <= c.k) << "assignment " << bits << ", sum " << sum;
  }
}

Constraint random_constraint(std::mt19937_64& rng, LINT base) {
  Constraint c;
  int n = (int)(rng() % 9);
  int pool = 1 + (int)(rng() % 8);
  bool huge_used = false;
  for (int i = 0; i < n; i++) {
    LINT v = base + 1 + (LINT)(rng() % pool);
    c.lits.push_back(rng() % 4 == 0 ? -v : v);
    unsigned kind = rng() % 10;
    LINT w;
    if (kind < 4)
      w = 1 + (LINT)(rng() % 4);
    else if (kind < 8)
      w = (LINT)1 << (rng() % 7);
    else if (!huge_used) {
      static const LINT huge[] = {((LINT)1 << 31) + 1, (LINT)1 << 40, (LINT)1 << 61};
      w = huge[rng() % 3];
      huge_used = true;
    } else {
      w = 3;
    }
    c.weights.push_back(w);
  }
  LINT total = 0;
  std::vector<LINT> sums{0};
  for (LINT w : c.weights) {
    total += w;
    size_t m = sums.size();
    for (size_t i = 0; i < m; i++) sums.push_back(sums[i] + w);
  }
  unsigned how = rng() % 8;
  if (how < 5)
    c.k = sums[rng() % sums.size()] + (LINT)(rng() % 3) - 1;
  else if (how < 7)
    c.k = (LINT)(rng() % (uint64_t)(total + 4)) - 1;
  else
    c.k = rng() % 2 ? -1 : total + 2;
  if (c.k < -1) c.k = -1;
  return c;
}

}  // namespace

TEST(PbBridge, WorkedExamples) {
  struct Row {
    LitVector lits, weights;
    LINT k;
    std::vector<LitVector> clauses;
  };
  const Row rows[] = {
      {{3, 7}, {2, 5}, 6, {{-7, -3}}},      // both true is the only excess
      {{3, 7}, {2, 5}, 7, {}},              // the bound covers every weight
      {{3, 7}, {2, 9}, 6, {{-7}}},          // a weight above the bound
      {{3, 3}, {2, 2}, 3, {{-3}}},          // repeated: one variable, weights add up
      {{3, -3}, {1, 1}, 0, {{-3}, {3}}},    // a literal and its negation: contradictory
      {{}, {}, 0, {}},
  };
  for (const Row& r : rows) {
    IDManager idm;
    idm.top_id = 10;
    BasicClauseSet set;
    translate(idm, set, r.lits, r.weights, r.k);
    EXPECT_EQ(canonical(clauses_by_id(set)), canonical(r.clauses)) << "row " << (&r - rows);
    EXPECT_EQ(idm.top_id, 10u) << "no fresh variable";
  }
}

TEST(PbBridge, ShowFormulaWritesWeightedCnf) {
  IDManager idm;
  idm.top_id = 60;
  BasicClauseSet set;
  translate(idm, set, {53, 57}, {2, 5}, 6);
  std::ostringstream out;
  PbCons::show_formula(idm, set, out);
  EXPECT_EQ(out.str(), "p wcnf 60 1 9223372036854775807\n9223372036854775807 -53 -57 0\n");
}

TEST(PbBridge, InconsistentConstraintsExportTheEmptyClause) {
  IDManager idm;
  idm.top_id = 20;
  BasicClauseSet set;
  EXPECT_FALSE(translate(idm, set, {11, 12}, {1, 2}, -1));
  std::vector<LitVector> cs = clauses_by_id(set);
  EXPECT_NE(std::find(cs.begin(), cs.end(), LitVector()), cs.end());

  // A PB_GE that no assignment meets, too.
  BasicClauseSet ge;
  PbCons p;
  p.add_pb_constraint({11, 12}, {1, 2}, 4, PB_GE);
  EXPECT_FALSE(p.transform_pb_constraints(idm, ge, CONVERT_BDD));
  cs = clauses_by_id(ge);
  EXPECT_NE(std::find(cs.begin(), cs.end(), LitVector()), cs.end());
}

TEST(PbBridge, TautologiesAreReportedOnStandardErrorOnly) {
  IDManager idm;
  idm.top_id = 40;
  BasicClauseSet set;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  translate(idm, set, {35, -35}, {1, 1}, 1);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("Vacuously SAT cl: "), std::string::npos);
  EXPECT_EQ(canonical(clauses_by_id(set)), (std::vector<LitVector>{{-35, 35}}));
}

// Random weighted at-most constraints, one after another in this process, through PbCons
// and through encode_atmost_pb. Each constraint lives on variables of its own and draws
// fresh ids from its own range (some beyond 32 bits), so no clause is shared with an
// earlier one and creation order shows the order of first appearance.
TEST(PbBridge, RandomConstraintsMeanExactlyTheirWeightedSum) {
  std::mt19937_64 rng(77);
  for (int t = 0; t < 300; t++) {
    LINT base = (t % 3 == 0 ? ((LINT)1 << 33) : 0) + 10000 * (LINT)t;
    Constraint c = random_constraint(rng, base);
    {
      IDManager idm;
      idm.top_id = (uint64_t)base + 9 + rng() % 100;
      uint64_t before = idm.top_id;
      BasicClauseSet set;
      translate(idm, set, c.lits, c.weights, c.k);
      check_translation(c, set, before, idm.top_id, "PbCons #" + std::to_string(t));
    }
    {
      // The same constraint on shifted variables through encode_atmost_pb.
      Constraint d = c;
      for (LINT& l : d.lits) l += l > 0 ? 5000 : -5000;
      IDManager idm;
      idm.top_id = (uint64_t)base + 5009 + rng() % 100;
      uint64_t before = idm.top_id;
      BasicClauseSet set;
      encode_atmost_pb(idm, set, d.lits, d.weights, d.k);
      check_translation(d, set, before, idm.top_id, "encode_atmost_pb #" + std::to_string(t));
    }
    if (HasFatalFailure()) return;
  }
}

TEST(PbBridge, SameConstraintOnACopiedAllocatorGivesTheSameClauses) {
  LitVector lits{101, 102, 103, 104, 105}, weights{3, 5, 5, 7, 9};
  IDManager idm;
  idm.top_id = 200;
  IDManager copy = idm;
  BasicClauseSet a, b;
  encode_atmost_pb(idm, a, lits, weights, 14);
  size_t registered = a.registry->num_clauses();
  encode_atmost_pb(copy, b, lits, weights, 14);
  EXPECT_EQ(a.registry->num_clauses(), registered) << "the registry's clauses are reused";
  EXPECT_EQ(idm.top_id, copy.top_id);
  EXPECT_GT(idm.top_id, 200u);
  EXPECT_EQ(canonical(clauses_by_id(a)), canonical(clauses_by_id(b)));

  // And in fresh processes, where the formula table starts empty.
  std::vector<std::string> argv{std::string(Z2_BIN_DIR) + "/pb_translate_tool", "200", "14"};
  for (size_t i = 0; i < lits.size(); i++)
    argv.push_back(std::to_string(weights[i]) + ":" + std::to_string(lits[i]));
  RunResult r1 = run_program(argv), r2 = run_program(argv);
  ASSERT_EQ(r1.exit_code, 0) << r1.err;
  EXPECT_EQ(r1.out, r2.out);
  EXPECT_NE(r1.out.find("top " + std::to_string(idm.top_id)), std::string::npos) << r1.out;
  EXPECT_EQ(r1.err, "");
}

// The tool's calls: each argument a whole number (a term two), or a wrong call, refused
// by name before anything is translated.
TEST(PbBridge, TranslateToolRefusesMalformedArguments) {
  const std::string tool = std::string(Z2_BIN_DIR) + "/pb_translate_tool";
  const std::string usage = "usage: " + tool + " TOP_ID K WEIGHT:LITERAL...\n";
  const struct {
    std::vector<std::string> args;
    const char* refused;  // the argument named in the message; nullptr: answered, or usage only
    const char* out;      // the answer when there is one
  } cases[] = {
      {{"3", "2", "5", "2:1"}, "5", nullptr},  // a term without its colon
      {{"abc", "xyz", "q:r"}, "abc", nullptr},
      {{"3", "xyz", "1:1"}, "xyz", nullptr},
      {{"3", "2:1"}, "2:1", nullptr},  // no K: the term is read as one
      {{"3", "2", "q:r"}, "q:r", nullptr},
      {{"3", "2", "2:"}, "2:", nullptr},
      {{"3", "2", ":1"}, ":1", nullptr},
      {{"3", "2", "2:1x"}, "2:1x", nullptr},
      {{"3", "2", "2:1:1"}, "2:1:1", nullptr},
      {{"3", "2", " 2:1"}, " 2:1", nullptr},
      {{"3", "2", "+2:1"}, "+2:1", nullptr},
      {{"3", "2", "0:1"}, "0:1", nullptr},
      {{"3", "2", "-2:1"}, "-2:1", nullptr},
      {{"3", "2", "2:0"}, "2:0", nullptr},
      {{"3", "2", "2:-9223372036854775808"}, "2:-9223372036854775808", nullptr},
      {{"3", "2", "99999999999999999999:1"}, "99999999999999999999:1", nullptr},
      {{"3", "99999999999999999999", "2:1"}, "99999999999999999999", nullptr},
      {{"-1", "2", "2:1"}, "-1", nullptr},
      {{"", "2", "2:1"}, "", nullptr},
      {{"4611686018427387904", "2", "2:1"}, "4611686018427387904", nullptr},
      {{"3"}, nullptr, nullptr},
      {{"3", "2", "2:4"}, "2:4", nullptr},  // variable 4 would be the translation's first fresh id
      {{"3", "2", "2:-4"}, "2:-4", nullptr},
      // At the edges of each range: answered.
      {{"4611686018427387903", "-9223372036854775808", "9223372036854775807:-3"}, nullptr,
       "0\ntop 4611686018427387903\n"},
      {{"7", "5"}, nullptr, "top 7\n"},
      {{"1", "1", "2:1"}, nullptr, "-1 0\ntop 1\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{tool};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const RunResult r = run_program(argv);
    std::string call;
    for (const std::string& a : c.args) call += " '" + a + "'";
    SCOPED_TRACE(call);
    if (c.out) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.out, c.out);
      continue;
    }
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    if (!c.refused) {
      EXPECT_EQ(r.err, usage);
      continue;
    }
    const std::string named = tool + ": bad argument '" + c.refused + "': ";
    EXPECT_EQ(r.err.compare(0, named.size(), named), 0) << r.err;
    EXPECT_GT(r.err.size(), named.size() + usage.size()) << r.err;
    if (r.err.size() > usage.size()) {
      EXPECT_EQ(r.err.substr(r.err.size() - usage.size()), usage);
    }
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << "one line of reason, then the usage";
  }
}

TEST(PbBridge, EncodeAtmostPbReplacesWhatTheSetHeld) {
  IDManager idm;
  idm.top_id = 300;
  BasicClauseSet set;
  LitVector old{-301, 299};
  BasicClause* held = set.create_clause(old);
  LitVector lits{251, 252, 253}, weights{2, 3, 4};
  encode_atmost_pb(idm, set, lits, weights, 5);
  EXPECT_FALSE(set.is_member(held));
  EXPECT_EQ(set.registry->lookup(LitVector{299, -301}), nullptr) << "held by no other set";
  EXPECT_FALSE(set.empty());

  encode_atmost_pb(idm, set, lits, weights, -1);
  EXPECT_EQ(clauses_by_id(set), (std::vector<LitVector>{{}})) << "exactly the empty clause";

  encode_atmost_pb(idm, set, lits, weights, 9);
  EXPECT_TRUE(set.empty()) << "the bound covers every weight";
}

// The cardinality dispatcher forwards to the encodings it names: each allows exactly the
// assignments with at most k true literals.
TEST(PbDispatch, CardinalityCodesForwardToTheirEncodings) {
  struct Row {
    Card_CNF_Encodings code;
    bool k_one_only;
  };
  const Row rows[] = {{CNF_PAIRWISE, true},         {CNF_SEQCOUNTER, true}, {CNF_SORTING_NETWORK, false},
                      {CNF_CARD_NETWORK, false},    {CNF_BITWISE, true},    {CNF_LADDER, true}};
  for (const Row& r : rows) {
    for (int n = 0; n <= 5; n++) {
      for (LINT k = 0; k <= n; k++) {
        if (r.k_one_only && k != 1) continue;
        IDManager idm;
        idm.top_id = 10;
        BasicClauseSet set;
        LitVector lits;
        for (int i = 0; i < n; i++) lits.push_back(i % 2 ? -(i + 1) : i + 1);
        cnf_encode_atmostN(idm, set, lits, k, r.code);
        SatOracle oracle(clauses_by_id(set));
        for (unsigned bits = 0; bits < (1u << n); bits++) {
          LitVector assume;
          int count = 0;
          for (int i = 0; i < n; i++) {
            bool v = (bits >> i) & 1;
            assume.push_back(v ? i + 1 : -(i + 1));
            count += v == (lits[i] > 0);
          }
          ASSERT_EQ(oracle.satisfiable(assume), count <= k)
              << "code " << std::hex << r.code << std::dec << " n=" << n << " k=" << k;
        }
      }
    }
  }
}

TEST(PbDispatchDeath, UnknownCodesAndBadBoundsEndTheRunWithCodeFive) {
  IDManager idm;
  BasicClauseSet set;
  LitVector lits{1, 2, 3}, weights{1, 2, 3};
  EXPECT_EXIT(cnf_encode_atmostN(idm, set, lits, 2, CNF_BITWISE), testing::ExitedWithCode(5),
              "^ERROR: Unavailable bitwise CNF encoding option\n$");
  EXPECT_EXIT(cnf_encode_atmostN(idm, set, lits, 2, CNF_LADDER), testing::ExitedWithCode(5),
              "^ERROR: Unavailable ladder CNF encoding option\n$");
  EXPECT_EXIT(cnf_encode_atmostN(idm, set, lits, 2, CNF_PAIRWISE), testing::ExitedWithCode(5),
              "^ERROR: Unimplemented exponential CNF encoding option\n$");
  EXPECT_EXIT(cnf_encode_atmostN(idm, set, lits, 2, (Card_CNF_Encodings)0x1234),
              testing::ExitedWithCode(5), "^ERROR: Unimplemented CNF encoding option\n$");
  const int32_t codes[] = {0, 7, -1};
  for (int32_t code : codes) {
    EXPECT_EXIT(
        {
          currentEnc = code;
          LINT k = 2;
          cnf_encode_atmostN(idm, set, lits, weights, k);
        },
        testing::ExitedWithCode(5), "^ERROR: Unimplemented CNF PB encoding option\n$")
        << "currentEnc " << code;
  }
}

TEST(PbDispatchDeath, CoefficientOverflowEndsTheRunWithCodeOne) {
  IDManager idm;
  idm.top_id = 10;
  BasicClauseSet set;
  LitVector lits{1, 2}, weights{(LINT)1 << 62, (LINT)1 << 62};
  EXPECT_EXIT(encode_atmost_pb(idm, set, lits, weights, 1), testing::ExitedWithCode(1),
              "^ERROR! Too large constants encountered in constraint\\.\n$");
}
