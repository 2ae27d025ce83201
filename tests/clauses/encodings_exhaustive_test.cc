// Every encoding checked against its constraint on all assignments of small inputs,
// with MiniSat as the oracle.
#include <gtest/gtest.h>

#include "encodings/atmost1_encs.hh"
#include "encodings/card_networks.hh"
#include "encodings/sort_networks.hh"
#include "tests/clauses/enc_check.hh"

using namespace z2test;

namespace {

struct AtMostK {
  const char* name;
  void (*encode)(IDManager&, BasicClauseSet&, LitVector&, LINT);
  std::size_t max_n;
};

const AtMostK kAtMostK[] = {
    {"CardinalityNetworks", &CardinalityNetworks::encode_atmostN<IDManager, BasicClauseSet, LitVector>, 10},
    {"SortingNetworks", &SortingNetworks::encode_atmostN<IDManager, BasicClauseSet, LitVector>, 10},
};

TEST(AtMostKEncodings, AgreeWithTheConstraintOnEveryAssignment) {
  for (const AtMostK& e : kAtMostK) {
    for (std::size_t n = 0; n <= e.max_n; ++n) {
      for (LINT k = 0; k <= static_cast<LINT>(n); ++k) {
        // k >= n, n = k + 1 and k = 0 are handled without new variables.
        bool trivial = k >= static_cast<LINT>(n) || static_cast<LINT>(n) == k + 1 || k == 0;
        for (const InputCase& in : input_cases(n)) {
          auto encode = [&](IDManager& idm, BasicClauseSet& set, LitVector& lits) {
            e.encode(idm, set, lits, k);
          };
          ASSERT_TRUE(check_atmost(e.name, encode, in, k, trivial));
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
        e.encode(idm, set, lits, k);
        ASSERT_EQ(set.size(), 1u) << e.name << " n=" << n << " k=" << k;
        EXPECT_TRUE((*set.begin())->lits.empty()) << e.name;
        EXPECT_EQ(idm.top_id, 9u) << e.name;
      }
    }
  }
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
