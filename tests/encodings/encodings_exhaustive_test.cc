// Every encoding checked against its constraint on all assignments of small inputs,
// with MiniSat as the oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "encodings/pbenc.hh"
#include "encodings/wms_pbenc.hh"
#include "tests/encodings/enc_check.hh"

using namespace z2test;

namespace {

// Sanitizer builds run every table on inputs a few literals shorter: the same shapes and
// bounds, in seconds instead of minutes.
#ifdef Z2_SANITIZED_BUILD
constexpr std::size_t kShorter = 4, kWeightedShorter = 3;
#else
constexpr std::size_t kShorter = 0, kWeightedShorter = 0;
#endif

// Every at-most-k encoding, reached through the cardinality dispatcher by its code.
struct AtMostK {
  const char* name;
  Card_CNF_Encodings code;
  std::size_t max_n;
  bool nm1_trivial;  // n = k + 1 is one clause of all negations, no variable
  bool determined;   // every allowed assignment has exactly one extension
};

const AtMostK kAtMostK[] = {
    {"CardinalityNetworks", CNF_CARD_NETWORK, 10, true, false},
    {"SortingNetworks", CNF_SORTING_NETWORK, 10, true, false},
    {"BDDEquiv", CNF_BDD_EQUIV, 9, true, true},
    {"sequential counter", CNF_SEQCOUNTER, 9, true, false},
    {"totalizer", CNF_TOTALIZER, 9, false, false},
    {"modulo totalizer", CNF_MTO, 9, false, false},
    {"k-modulo totalizer", CNF_KMTO, 9, false, false},
};

TEST(AtMostKEncodings, AgreeWithTheConstraintOnEveryAssignment) {
  for (const AtMostK& e : kAtMostK) {
    for (std::size_t n = 0; n + kShorter <= e.max_n; ++n) {
      for (LINT k = 0; k <= static_cast<LINT>(n); ++k) {
        // k >= n and k = 0 are handled without new variables, and n = k + 1 by most.
        LINT sn = static_cast<LINT>(n);
        // The at-most-one counter that the sequential counter uses for k = 1 draws
        // variables from two literals on.
        bool nm1 = e.nm1_trivial && sn == k + 1 && !(e.code == CNF_SEQCOUNTER && k == 1);
        bool trivial = k >= sn || k == 0 || nm1;
        for (const InputCase& in : input_cases(n)) {
          auto encode = [&](IDManager& idm, BasicClauseSet& set, LitVector& lits) {
            cnf_encode_atmostN(idm, set, lits, k, e.code);
          };
          ASSERT_TRUE(check_atmost(e.name, encode, in, k, trivial, e.determined));
        }
      }
    }
  }
}

// A negative bound holds for no assignment: the empty clause, and no variable drawn.
TEST(AtMostKEncodings, NegativeBoundGivesTheEmptyClause) {
  for (const AtMostK& e : kAtMostK) {
    for (std::size_t n : {0, 1, 5}) {
      for (LINT k : {-1, -3}) {
        IDManager idm;
        idm.top_id = 9;
        BasicClauseSet set;
        LitVector lits;
        for (std::size_t i = 0; i < n; ++i) lits.push_back(static_cast<LINT>(i + 1));
        cnf_encode_atmostN(idm, set, lits, k, e.code);
        ASSERT_EQ(set.size(), 1u) << e.name << " n=" << n << " k=" << k;
        EXPECT_TRUE((*set.begin())->lits.empty()) << e.name;
        EXPECT_EQ(idm.top_id, 9u) << e.name;
      }
    }
  }
}

// Every weighted encoding, through encode_atmost_pb under its pseudo-Boolean code.
struct Weighted {
  const char* name;
  int32_t code;
  std::size_t max_n;
  // Every allowed assignment has exactly one extension, given the weights and k.
  bool (*determined)(const LitVector& weights, LINT k);
};

bool never(const LitVector&, LINT) { return false; }
bool always(const LitVector&, LINT) { return true; }
// The optimised adders are functions of the literals, except for the at-most-one
// constraint (and its carrier variable) over two or more terms of weight k.
bool at_most_one_term_of_weight_k(const LitVector& weights, LINT k) {
  return std::count(weights.begin(), weights.end(), k) <= 1;
}

const Weighted kWeighted[] = {
    {"decision diagram", PB_ENC_BDD, 6, never},
    {"PB sorting networks", PB_ENC_SORTERS, 6, never},
    {"Warners", PB_ENC_WARNERS, 6, always},
    {"optimised Warners", PB_ENC_WARNERS_OPT, 6, at_most_one_term_of_weight_k},
    {"optimised Warners (code 5)", 5, 4, at_most_one_term_of_weight_k},
    {"sequential weighted counters", PB_ENC_SWC, 6, never},
};

// Weight vectors of n terms: ones, random small weights, duplicates, a common divisor,
// powers of two, and one weight far above the others.
std::vector<LitVector> weight_cases(std::size_t n) {
  std::mt19937 rng(static_cast<unsigned>(77 + n));
  auto pick = [&rng](LINT lo, LINT hi) { return std::uniform_int_distribution<LINT>(lo, hi)(rng); };
  std::vector<LitVector> out(6);
  for (std::size_t i = 0; i < n; ++i) {
    out[0].push_back(1);
    out[1].push_back(pick(1, 9));
    out[2].push_back(i % 3 == 0 ? 4 : (i % 3 == 1 ? 4 : 2));
    out[3].push_back(3 * pick(1, 4));
    out[4].push_back(LINT(1) << pick(0, 4));
    out[5].push_back(i == n / 2 ? 25 : pick(1, 3));
  }
  return out;
}

TEST(WeightedEncodings, AgreeWithTheConstraintOnEveryAssignment) {
  int32_t saved = pb_encoding;
  for (const Weighted& e : kWeighted) {
    pb_encoding = e.code;
    for (std::size_t n = 0; n + kWeightedShorter <= e.max_n; ++n) {
      for (const LitVector& weights : weight_cases(n)) {
        LINT sum = 0;
        for (LINT w : weights) sum += w;
        // Every bound from none to all: each weight is below, equal to and above some.
        for (LINT k = 0; k <= sum; ++k) {
          Expect expect;
          expect.no_ids = k == sum;
          expect.determined = e.determined(weights, k);
          for (const InputCase& in : input_cases(n)) {
            auto encode = [&](IDManager& idm, BasicClauseSet& set, LitVector& lits) {
              LitVector ws = weights;
              encode_atmost_pb(idm, set, lits, ws, k);
              EXPECT_EQ(ws, weights) << e.name << ": weights changed";
            };
            ASSERT_TRUE(check_weighted(e.name, encode, in, weights, k, expect));
          }
        }
      }
    }
  }
  pb_encoding = saved;
}

TEST(WeightedEncodings, NegativeBoundGivesTheEmptyClause) {
  int32_t saved = pb_encoding;
  for (const Weighted& e : kWeighted) {
    pb_encoding = e.code;
    IDManager idm;
    idm.top_id = 9;
    BasicClauseSet set;
    LitVector lits{1, -2, 3}, weights{2, 3, 1};
    encode_atmost_pb(idm, set, lits, weights, -1);
    ASSERT_EQ(set.size(), 1u) << e.name;
    EXPECT_TRUE((*set.begin())->lits.empty()) << e.name;
    EXPECT_EQ(idm.top_id, 9u) << e.name;
    set.clear_direct();
  }
  pb_encoding = saved;
}

struct AtMostOne {
  const char* name;
  void (*encode)(IDManager&, BasicClauseSet&, LitVector&);
  std::size_t max_trivial_n;  // up to this many literals nothing is drawn (SIZE_MAX: never)
};

const AtMostOne kAtMostOne[] = {
    {"pairwise", &pairwise_encode_atmost1<IDManager, BasicClauseSet, LitVector>, SIZE_MAX},
    {"seqcounter", &seqcounter_encode_atmost1<IDManager, BasicClauseSet, LitVector>, 1},
    {"ladder", &ladder_encode_atmost1<IDManager, BasicClauseSet, LitVector>, 0},
    {"bitwise", &bitwise_encode_atmost1<IDManager, BasicClauseSet, LitVector>, 1},
    // at most n - 1 and at most 0 as complete encodings of their bounds, checked below
};

TEST(AtMostOneEncodings, AgreeWithTheConstraintOnEveryAssignment) {
  for (const AtMostOne& e : kAtMostOne) {
    for (std::size_t n = 0; n <= 8; ++n) {
      bool no_ids = e.max_trivial_n == SIZE_MAX || n <= e.max_trivial_n;
      // The ladder draws its slack variable even for no literals.
      if (e.max_trivial_n == 0) no_ids = false;
      for (const InputCase& in : input_cases(n)) {
        auto encode = [&](IDManager& idm, BasicClauseSet& set, LitVector& lits) {
          e.encode(idm, set, lits);
        };
        ASSERT_TRUE(check_atmost(e.name, encode, in, 1, no_ids));
      }
    }
  }
}

TEST(CommonCard, TrivialBoundsAgreeWithTheConstraint) {
  for (std::size_t n = 0; n <= 8; ++n) {
    for (const InputCase& in : input_cases(n)) {
      auto zero = [](IDManager& idm, BasicClauseSet& set, LitVector& lits) {
        CommonCard::encode_atmost0(idm, set, lits);
      };
      auto nm1 = [](IDManager& idm, BasicClauseSet& set, LitVector& lits) {
        CommonCard::encode_atmostNm1(idm, set, lits);
      };
      ASSERT_TRUE(check_atmost("encode_atmost0", zero, in, 0, true));
      ASSERT_TRUE(check_atmost("encode_atmostNm1", nm1, in, static_cast<LINT>(n) - 1, true));
    }
  }
}

TEST(LadderEqualsOne, AcceptsExactlyTheAssignmentsWithOneTrueLiteral) {
  for (std::size_t n = 1; n <= 8; ++n) {
    for (const InputCase& in : input_cases(n)) {
      IDManager idm;
      idm.top_id = in.top0;
      BasicClauseSet set;
      LitVector lits = in.lits;
      ladder_encode_equals1(idm, set, lits);
      ASSERT_EQ(lits, in.lits);
      Oracle oracle(set, idm.top_id);
      for (uint64_t mask = 0; mask < (uint64_t(1) << n); ++mask) {
        std::vector<LINT> as;
        int count = 0;
        for (std::size_t i = 0; i < n; ++i) {
          LINT var = in.lits[i] < 0 ? -in.lits[i] : in.lits[i];
          bool t = (mask >> i) & 1;
          as.push_back(t ? var : -var);
          if (t == (in.lits[i] > 0)) ++count;
        }
        ASSERT_EQ(oracle.sat(as), count == 1) << in.form << " n=" << n << " " << text(as);
      }
      set.clear_direct();
    }
  }
}

// Output i of a sorter or a cardinality network is forced true whenever at least i + 1
// inputs are true: with the inputs fixed, output i can be false exactly when at most i
// of them are true. The outputs are what the core-guided algorithms bound directly.
void check_outputs(const std::string& where, const LitVector& in, const LitVector& out,
                   const BasicClauseSet& set, uint64_t top) {
  Oracle oracle(set, top);
  std::size_t n = in.size();
  for (uint64_t mask = 0; mask < (uint64_t(1) << n); ++mask) {
    std::vector<LINT> as;
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
      LINT var = in[i] < 0 ? -in[i] : in[i];
      bool t = (mask >> i) & 1;
      as.push_back(t ? var : -var);
      if (t == (in[i] > 0)) ++count;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
      as.push_back(-out[i]);
      ASSERT_EQ(oracle.sat(as), count <= i) << where << " output " << i << " " << text(as);
      as.pop_back();
    }
  }
}

TEST(HalfSorter, OutputIIsForcedByIPlusOneTrueInputs) {
  for (std::size_t s : {2, 4, 8}) {
    for (const InputCase& in : input_cases(s)) {
      IDManager idm;
      idm.top_id = in.top0;
      BasicClauseSet set;
      LitVector lits = in.lits, out;
      SortingNetworks::half_sorter_recur(idm, set, lits, out, 0);
      ASSERT_EQ(out.size(), s);
      ASSERT_EQ(lits, in.lits);
      check_outputs("sorter " + in.form + " s=" + std::to_string(s), in.lits, out, set, idm.top_id);
      set.clear_direct();
    }
  }
}

TEST(CardinalityNetwork, OutputIIsForcedByIPlusOneTrueInputs) {
  // Block size 2 is what MSU1 uses directly on the relaxation variables of a core.
  for (LINT m : {1, 2, 4, 8}) {
    for (std::size_t n = static_cast<std::size_t>(m); n <= 10; n += static_cast<std::size_t>(m)) {
      for (const InputCase& in : input_cases(n)) {
        IDManager idm;
        idm.top_id = in.top0;
        BasicClauseSet set;
        LitVector lits = in.lits, out;
        CardinalityNetworks::card_netwrk_recur(idm, set, lits, out, 0, m);
        ASSERT_EQ(out.size(), static_cast<std::size_t>(m));
        ASSERT_EQ(lits, in.lits);
        check_outputs("network " + in.form + " m=" + std::to_string(m) + " n=" + std::to_string(n),
                      in.lits, out, set, idm.top_id);
        set.clear_direct();
      }
    }
  }
}

}  // namespace
