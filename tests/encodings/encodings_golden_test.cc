// The encodings' exact variables and clauses, in the order they are requested, on small
// known inputs; plus the sharing and reproducibility that the engines rely on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "encodings/pbenc.hh"
#include "encodings/wms_pbenc.hh"
#include "tests/encodings/enc_check.hh"

using namespace z2test;

namespace {

struct Golden {
  const char* name;
  uint64_t top0;
  LitVector lits;
  std::function<void(IDManager&, RecordingSet&, LitVector&)> encode;
  std::vector<LitVector> clauses;  // normalised, in request order
  uint64_t top;                    // top_id after the call
};

std::vector<Golden> golden_cases() {
  // The four-input half sorter over (1, 2, 3, 4) from top_id 4.
  std::vector<LitVector> sorter4 = {
      {-1, 5}, {-2, 5}, {-1, -2, 6},   {-3, 7},  {-4, 7},  {-3, -4, 8},   {-5, 9},   {-7, 9},
      {-5, -7, 10}, {-6, 11}, {-8, 11}, {-6, -8, 12}, {-10, 13}, {-11, 13}, {-10, -11, 14}};
  std::vector<LitVector> sorter4_k2 = sorter4;
  sorter4_k2.push_back({-14});

  auto cardnet = [](LINT k) {
    return [k](IDManager& idm, RecordingSet& s, LitVector& l) { CardinalityNetworks::encode_atmostN(idm, s, l, k); };
  };
  auto card = [](Card_CNF_Encodings code, LINT k) {
    return [code, k](IDManager& idm, RecordingSet& s, LitVector& l) { cnf_encode_atmostN(idm, s, l, k, code); };
  };
  // The pseudo-Boolean dispatcher under `code`, as encode_atmost_pb runs it.
  auto pb = [](int32_t code, LitVector weights, LINT k) {
    return [code, weights, k](IDManager& idm, RecordingSet& s, LitVector& l) {
      LitVector w = weights;
      LINT kk = k;
      currentEnc = code;
      PBSortingNetworks::initialize();
      cnf_encode_atmostN(idm, s, l, w, kk);
      PBSortingNetworks::finalize();
      currentEnc = PB_ENC_BDD;
      EXPECT_EQ(w, weights);
      EXPECT_EQ(kk, k);
    };
  };
  auto sortnet = [](LINT k) {
    return [k](IDManager& idm, RecordingSet& s, LitVector& l) { SortingNetworks::encode_atmostN(idm, s, l, k); };
  };
  return {
      {"cardinality network k=1 over three literals", 3, {1, 2, 3}, cardnet(1),
       {{-4}, {-1, 5}, {-2, 5}, {-1, -2, 6}, {-3, 7}, {-4, 7}, {-3, -4, 8}, {-5, 9}, {-7, 9},
        {-5, -7, 10}, {-6, 11}, {-8, 11}, {-6, -8, 12}, {-10, 13}, {-11, 13}, {-10, -11, 14}, {-13}},
       14},
      {"cardinality network k=2 over four literals: one block", 4, {1, 2, 3, 4}, cardnet(2), sorter4_k2, 14},
      {"cardinality network k >= n", 7, {1, -2, 3}, cardnet(3), {}, 7},
      {"cardinality network n = k + 1", 7, {1, -2, 3}, cardnet(2), {{-1, 2, -3}}, 7},
      {"cardinality network k = 0", 7, {3, -2, 1}, cardnet(0), {{-3}, {2}, {-1}}, 7},
      {"half sorter over two inputs", 2, {1, 2},
       [](IDManager& idm, RecordingSet& s, LitVector& l) {
         LitVector out;
         SortingNetworks::half_sorter_recur(idm, s, l, out, 0);
         EXPECT_EQ(out, (LitVector{3, 4}));
       },
       {{-1, 3}, {-2, 3}, {-1, -2, 4}}, 4},
      {"half sorter over four inputs", 4, {1, 2, 3, 4},
       [](IDManager& idm, RecordingSet& s, LitVector& l) {
         LitVector out;
         SortingNetworks::half_sorter_recur(idm, s, l, out, 0);
         EXPECT_EQ(out, (LitVector{9, 13, 14, 12}));
       },
       sorter4, 14},
      {"sorting network k=2 over four literals", 4, {1, 2, 3, 4}, sortnet(2), sorter4_k2, 14},
      {"sorting network k=0", 4, {1, 2}, sortnet(0), {{-1}, {-2}}, 4},
      {"pairwise over three literals", 3, {1, 2, 3},
       [](IDManager& idm, RecordingSet& s, LitVector& l) { pairwise_encode_atmost1(idm, s, l); },
       {{-1, -2}, {-1, -3}, {-2, -3}}, 3},
      {"sequential counter over three literals", 3, {1, 2, 3},
       [](IDManager& idm, RecordingSet& s, LitVector& l) { seqcounter_encode_atmost1(idm, s, l); },
       {{-1, 4}, {-2, -4}, {-2, 5}, {-4, 5}, {-3, -5}}, 5},
      {"ladder at most one over two literals", 2, {1, 2},
       [](IDManager& idm, RecordingSet& s, LitVector& l) { ladder_encode_atmost1(idm, s, l); },
       {{4, -5}, {1, 4}, {-1, -4}, {2, -4, 5}, {-2, 4}, {-2, -5}, {3, -5}, {-3, 5}}, 5},
      {"ladder exactly one over one literal", 2, {-2},
       [](IDManager& idm, RecordingSet& s, LitVector& l) { ladder_encode_equals1(idm, s, l); },
       {{-2}}, 2},
      {"ladder exactly one over two literals", 2, {1, 2},
       [](IDManager& idm, RecordingSet& s, LitVector& l) { ladder_encode_equals1(idm, s, l); },
       {{1, 2}, {-1, -2}}, 2},
      {"bitwise over five literals", 5, {1, 2, 3, 4, 5},
       [](IDManager& idm, RecordingSet& s, LitVector& l) { bitwise_encode_atmost1(idm, s, l); },
       {{-1, -6}, {-1, -7}, {-1, -8}, {-2, -6}, {-2, -7}, {-2, 8}, {-3, -6}, {-3, 7}, {-3, -8},
        {-4, -6}, {-4, 7}, {-4, 8}, {-5, 6}, {-5, -7}, {-5, -8}},
       8},
      {"bitwise over two literals: one bit", 2, {1, 2},
       [](IDManager& idm, RecordingSet& s, LitVector& l) { bitwise_encode_atmost1(idm, s, l); },
       {{-1, -3}, {-2, 3}}, 3},
      {"bitwise over one literal", 1, {1},
       [](IDManager& idm, RecordingSet& s, LitVector& l) { bitwise_encode_atmost1(idm, s, l); }, {}, 1},
      {"at most n - 1 over no literals", 0, {},
       [](IDManager& idm, RecordingSet& s, LitVector& l) { CommonCard::encode_atmostNm1(idm, s, l); },
       {{}}, 0},
      {"sequential counter k=2 over four literals", 4, {1, 2, 3, 4}, card(CNF_SEQCOUNTER, 2),
       {{5, -1}, {-6}, {-2, 7}, {-5, 7}, {-2, -5, 8}, {-6, 8}, {-2, -6}, {-3, 9}, {-7, 9},
        {-3, -7, 10}, {-8, 10}, {-3, -8}, {-4, -10}},
       10},
      {"sequential counter k=1 is the at-most-one counter", 3, {1, 2, 3}, card(CNF_SEQCOUNTER, 1),
       {{-1, 4}, {-2, -4}, {-2, 5}, {-4, 5}, {-3, -5}}, 5},
      {"decision diagram k=1 over three literals", 3, {1, 2, 3}, card(CNF_BDD_EQUIV, 1),
       {{3, 4}, {-3, -4}, {4, -5}, {-2, -5}, {-4, 2, 5}, {-4, 6}, {2, 6}, {4, -2, -6},
        {-1, 5, -7}, {-1, -5, 7}, {1, 6, -7}, {1, -6, 7}, {7, -6, -5}, {-7, 6, 5}, {7}},
       7},
      {"decision diagram n = k + 1", 3, {1, 2, 3}, card(CNF_BDD_EQUIV, 2), {{-1, -2, -3}}, 3},
      {"totalizer k=2 over four literals", 4, {1, 2, 3, 4}, card(CNF_TOTALIZER, 2),
       {{-11, 5}, {-12, 6}, {-9, 5}, {-10, 6}, {-9, -11, 6}, {-9, -12, 7}, {-10, -11, 7},
        {-10, -12, 8}, {-4, 11}, {-3, 11}, {-3, -4, 12}, {-2, 9}, {-1, 9}, {-1, -2, 10}, {-7}},
       12},
      {"totalizer k=0", 4, {1, -2}, card(CNF_TOTALIZER, 0), {{-1}, {2}}, 4},
      {"k-modulo totalizer k=1 over four literals", 4, {1, 2, 3, 4}, card(CNF_KMTO, 1),
       {{-7, 5, 8}, {-6, 5, 8}, {-6, -7, 8}, {-8}, {-4, 7, 9}, {-3, 7, 9}, {-3, -4, 9}, {-9},
        {-2, 6, 10}, {-1, 6, 10}, {-1, -2, 10}, {-10}},
       10},
      // Weighted: (3, 5) with k = 6, the counter of the first term and the ban on both.
      {"weighted counters (3, 5) k=6", 2, {1, 2}, pb(PB_ENC_SWC, {3, 5}, 6),
       {{-1, 3}, {-1, 4}, {-1, 5}, {-4, -2}}, 5},
      // (2, 4, 6) with k = 7 is (1, 2, 3) with k = 3: 3 * 2 counter variables.
      {"weighted counters divide by the common divisor", 3, {1, 2, 3}, pb(PB_ENC_SWC, {2, 4, 6}, 7),
       {{-4, 5}, {-6, 7}, {-8, 9}, {-1, 4}, {-2, 5}, {-2, 7}, {-4, -2, 9}, {-6, -2}, {-5, -3}},
       9},
      {"weighted counters: a weight above k is forbidden alone", 2, {1, 2}, pb(PB_ENC_SWC, {9, 2}, 4),
       {{-1}}, 2},
      // (1, 2, 4) with k = 5: the sum's bits are the literals; only position 1 of k is 0.
      {"optimised adders without an adder", 3, {1, 2, 3}, pb(PB_ENC_WARNERS_OPT, {1, 2, 4}, 5),
       {{-2, -3}}, 3},
      // (1, 1, 8) with k = 8: a half adder (sum 4, carry 5) over the ones, bit 3 is x3.
      {"optimised adders (1, 1, 8) k=8", 3, {1, 2, 3}, pb(PB_ENC_WARNERS_OPT, {1, 1, 8}, 8),
       {{4, 1, -2}, {4, -1, 2}, {-4, -1, -2}, {-4, 1, 2}, {5, -1, -2}, {-5, 1}, {-5, 2},
        {-4, -3}, {-5, -3}},
       5},
      // (4, 4, 1) with k = 4: y = 4 carries the two terms of weight 4 under an at-most-one
      // counter over (1, 2, -4); the kept terms are (3, 1) and (y, 4).
      {"optimised adders group the terms of weight k", 3, {1, 2, 3},
       pb(PB_ENC_WARNERS_OPT, {4, 4, 1}, 4),
       {{-1, 5}, {-2, -5}, {-2, 6}, {-5, 6}, {4, -6}, {-3, -4}}, 6},
      {"optimised adders: weights summing to k + 1", 3, {1, -2, 3},
       pb(PB_ENC_WARNERS_OPT, {2, 1, 3}, 5), {{-1, 2, -3}}, 3},
      {"adders k=0", 3, {1, -2}, pb(PB_ENC_WARNERS, {2, 1}, 0), {{-1}, {2}}, 3},
      // (5, 5) with k = 5: at least 5 of the negations, both coefficients equal the bound.
      {"PB sorting networks (5, 5) k=5", 2, {1, 2}, pb(PB_ENC_SORTERS, {5, 5}, 5), {{-1, -2}}, 2},
      {"PB sorting networks k=0", 2, {1, 2}, pb(PB_ENC_SORTERS, {5, 5}, 0), {{-1}, {-2}}, 2},
      {"PB sorting networks k >= sum", 2, {1, 2}, pb(PB_ENC_SORTERS, {5, 5}, 10), {}, 2},
  };
}

TEST(EncodingsGolden, ExactVariablesAndClauses) {
  for (const Golden& g : golden_cases()) {
    SCOPED_TRACE(g.name);
    IDManager idm;
    idm.top_id = g.top0;
    RecordingSet rec;
    LitVector lits = g.lits;
    g.encode(idm, rec, lits);
    std::vector<LitVector> expected = g.clauses;
    for (LitVector& c : expected) normalise_clause(c);
    EXPECT_EQ(rec.calls, expected);
    EXPECT_EQ(idm.top_id, g.top);
    EXPECT_EQ(lits, g.lits);
    rec.set.clear_direct();
  }
}

// k = 2 over five literals: block size 4, three copies of one padding variable. The
// comparators between two copies ask for (-p, c1) twice, which the set holds once, and
// (-p, -p, c2), which normalises to (-p, c2).
TEST(EncodingsGolden, PaddingCopiesShareClauses) {
  IDManager idm;
  idm.top_id = 5;
  RecordingSet rec;
  LitVector lits{1, 2, 3, 4, 5};
  CardinalityNetworks::encode_atmostN(idm, rec, lits, 2);
  const LINT p = 6;
  ASSERT_FALSE(rec.calls.empty());
  EXPECT_EQ(rec.calls.front(), (LitVector{-p}));
  // First block (1..4), then (5, p, p, p): its first comparator (5, p) makes 17, 18 after
  // the 10 variables of the first block; the comparator (p, p) makes 19, 20.
  std::size_t pp_hi = 0, pp_lo = 0;
  for (const LitVector& c : rec.calls) {
    if (c == LitVector{-p, 19}) ++pp_hi;
    if (c == LitVector{-p, 20}) ++pp_lo;
  }
  EXPECT_EQ(pp_hi, 2u);
  EXPECT_EQ(pp_lo, 1u);
  EXPECT_LT(rec.set.size(), rec.calls.size());
  // The unit on output 2 comes last.
  EXPECT_EQ(rec.calls.back().size(), 1u);
  EXPECT_LT(rec.calls.back()[0], 0);
  rec.set.clear_direct();
}

TEST(EncodingsGolden, SortingNetworkPadsFiveLiteralsToEight) {
  IDManager idm;
  idm.top_id = 5;
  RecordingSet rec;
  LitVector lits{1, 2, 3, 4, 5};
  SortingNetworks::encode_atmostN(idm, rec, lits, 2);
  ASSERT_FALSE(rec.calls.empty());
  EXPECT_EQ(rec.calls.front(), (LitVector{-6}));
  // 19 comparators of two variables each for eight inputs, plus the padding variable.
  EXPECT_EQ(idm.top_id, 5u + 1 + 2 * 19);
  EXPECT_EQ(rec.calls.size(), 1u + 3 * 19 + 1);
  rec.set.clear_direct();
}

// The engines rely on both: a copy of the allocator taken before a call reproduces the
// call's clauses as the very same registry objects, and a second call on the advanced
// allocator builds a new network on new variables.
TEST(EncodingsGolden, CopyOfAllocatorReproducesTheSameClauseObjects) {
  struct Enc {
    const char* name;
    std::function<void(IDManager&, BasicClauseSet&, LitVector&)> run;
  };
  const Enc encs[] = {
      {"cardinality network", [](IDManager& i, BasicClauseSet& s, LitVector& l) { CardinalityNetworks::encode_atmostN(i, s, l, 3); }},
      {"sorting network", [](IDManager& i, BasicClauseSet& s, LitVector& l) { SortingNetworks::encode_atmostN(i, s, l, 3); }},
      {"sequential counter", [](IDManager& i, BasicClauseSet& s, LitVector& l) { seqcounter_encode_atmost1(i, s, l); }},
      {"ladder", [](IDManager& i, BasicClauseSet& s, LitVector& l) { ladder_encode_atmost1(i, s, l); }},
      {"bitwise", [](IDManager& i, BasicClauseSet& s, LitVector& l) { bitwise_encode_atmost1(i, s, l); }},
  };
  for (const Enc& e : encs) {
    SCOPED_TRACE(e.name);
    LitVector lits{2, -4, 6, 8, -10, 12, 1};
    IDManager idm;
    idm.top_id = 20;
    IDManager copy = idm;
    BasicClauseSet first, again, other;
    e.run(idm, first, lits);
    e.run(copy, again, lits);
    EXPECT_EQ(idm.top_id, copy.top_id);
    EXPECT_EQ(first.sorted_by_id(), again.sorted_by_id());
    uint64_t top_after_first = idm.top_id;
    e.run(idm, other, lits);
    EXPECT_GT(idm.top_id, top_after_first);
    for (BasicClause* c : other) EXPECT_FALSE(first.is_member(c)) << text(c->lits);
    first.clear_direct();
    again.clear_direct();
    other.clear_direct();
  }
}

TEST(CardUtils, PairMapAndVectorSlices) {
  IDManager idm;
  idm.top_id = 9;
  LIntPair2VarMap vmap;
  LINT v = CardUtils::mk_yvar(idm, vmap, std::pair<LINT, LINT>(2, 3));
  EXPECT_EQ(v, 10);
  EXPECT_EQ(CardUtils::mk_yvar(idm, vmap, std::pair<int, int>(2, 3)), 10);
  // (3, 2) and (1, 6) hash like (2, 3) but are other keys.
  EXPECT_EQ(CardUtils::mk_yvar(idm, vmap, std::pair<LINT, LINT>(3, 2)), 11);
  EXPECT_EQ(CardUtils::mk_yvar(idm, vmap, std::pair<LINT, LINT>(1, 6)), 12);
  EXPECT_EQ(idm.top_id, 12u);

  LitVector fresh{5};
  CardUtils::create_vvect(idm, fresh, 3);
  EXPECT_EQ(fresh, (LitVector{5, 13, 14, 15}));

  const LitVector src{1, -2, 3, -4, 5};
  LitVector dst{99, 99, 99, 99, 99, 99};
  CardUtils::mk_odd_vect(dst, src);
  EXPECT_EQ(dst, (LitVector{1, 3}));
  CardUtils::mk_even_vect(dst, src);
  EXPECT_EQ(dst, (LitVector{-2, -4}));
  CardUtils::mk_half_vect(dst, src, 2);
  EXPECT_EQ(dst, (LitVector{3, -4}));
  CardUtils::mk_ksize_vect(dst, src, 3, 1);
  EXPECT_EQ(dst, (LitVector{-2, 3, -4}));
}

// Sizes are computed in integers, exact at every magnitude.
TEST(CardUtils, PowersAndLogarithmsAreExact) {
  struct Row {
    uint64_t x, above, not_below;
    unsigned clog;
  };
  const Row rows[] = {{1, 2, 1, 0},
                      {2, 4, 2, 1},
                      {3, 4, 4, 2},
                      {4, 8, 4, 2},
                      {7, 8, 8, 3},
                      {8, 16, 8, 3},
                      {(uint64_t(1) << 46) - 1, uint64_t(1) << 46, uint64_t(1) << 46, 46},
                      {(uint64_t(1) << 52) + 1, uint64_t(1) << 53, uint64_t(1) << 53, 53},
                      {(uint64_t(1) << 62), uint64_t(1) << 63, uint64_t(1) << 62, 62}};
  for (const Row& r : rows) {
    EXPECT_EQ(CardUtils::pow2_above(r.x), r.above) << r.x;
    EXPECT_EQ(CardUtils::pow2_not_below(r.x), r.not_below) << r.x;
    EXPECT_EQ(CardUtils::ceil_log2(r.x), r.clog) << r.x;
  }
}

// A merger handed a non-empty output vector reports the size mismatch on standard error;
// standard output carries the solution and gets nothing.
TEST(CardinalityNetwork, MergeSizeDiagnosticGoesToStandardError) {
  IDManager idm;
  idm.top_id = 2;
  BasicClauseSet set;
  LitVector a{1}, b{2}, c{99};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  CardinalityNetworks::simple_merge_recur(idm, set, a, b, c, 0);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "CV SZ:3 vs. AV SZ:1\nCV: 99 3 4 \nAV: 1 \n");
  EXPECT_EQ(c, (LitVector{99, 3, 4}));
  set.clear_direct();
}

}  // namespace

namespace {

// The normalisations and the base search of the weighted encodings.
TEST(WeightedGolden, NormalisationAndBase) {
  // Adders (and counters): heavy terms out, weights and k divided, k rounded down.
  struct Adders {
    LitVector weights;
    LINT k;
    LitVector kept;
    LINT k_after;
  };
  const Adders adders[] = {
      {{2, 4, 6}, 7, {1, 2, 3}, 3},
      {{2, 6, 4}, 7, {1, 3, 2}, 3},
      {{4, 6, 10, 3}, 12, {4, 6, 10, 3}, 12},  // the divisor steps reach 1
      {{6, 30, 9}, 12, {2, 3}, 4},             // 30 is heavy; the divisor is 3
  };
  for (const Adders& a : adders) {
    IDManager idm;
    BasicClauseSet set;
    LitVector lits, weights = a.weights;
    for (std::size_t i = 0; i < weights.size(); ++i) lits.push_back(static_cast<LINT>(i + 1));
    LINT k = a.k;
    EXPECT_FALSE(WarnersEnc::normalize(idm, set, lits, weights, k)) << text(a.weights);
    EXPECT_EQ(weights, a.kept) << text(a.weights);
    EXPECT_EQ(k, a.k_after) << text(a.weights);
    set.clear_direct();
  }
  // Sorting networks: an at-least bound, rounded up.
  std::vector<LINT> c{3, 3, 3};
  LINT K = 4;
  PBSortingNetworks::normalize(c, K);
  EXPECT_EQ(c, (std::vector<LINT>{1, 1, 1}));
  EXPECT_EQ(K, 2);
  struct Base {
    std::vector<LINT> coefs;
    std::vector<int16_t> base;
  };
  const Base bases[] = {{{1, 1, 1}, {2}}, {{5, 7}, {5}}, {{1, 2, 4, 8}, {2, 2, 2}}};
  for (const Base& b : bases) {
    std::vector<int16_t> base;
    PBSortingNetworks::findBestBase(base, b.coefs);
    EXPECT_EQ(base, b.base);
  }
  // Coefficients near 2^61: candidates whose place values leave 64 bits are skipped.
  std::vector<int16_t> base;
  PBSortingNetworks::findBestBase(base, {(LINT(1) << 61) + 1, (LINT(1) << 61) + 3, 5});
  std::vector<LINT> buckets;
  PBSortingNetworks::setBuckets(buckets, base);
  EXPECT_FALSE(base.empty());
}

// (4, 4, 2, 2) with k = 8: at least 4 of the weight on the negations, divided by 2 into
// (2, 2, 1, 1) with bound 2; the two terms of coefficient 2 become y = 5 with (-1, -2, -y).
TEST(WeightedGolden, SortingNetworksMoveTheTermsThatMeetTheBoundIntoAClause) {
  IDManager idm;
  idm.top_id = 4;
  RecordingSet rec;
  LitVector lits{1, 2, 3, 4}, weights{4, 4, 2, 2};
  PBSortingNetworks::encode_atmostN(idm, rec, weights, lits, 8);
  ASSERT_FALSE(rec.calls.empty());
  EXPECT_EQ(rec.calls[0], (LitVector{-1, -2, -5}));
  rec.set.clear_direct();
}

// Each constraint makes its own constants: the unit clause that fixes a constant lies in
// the set of the constraint that uses it. A second constraint into another set, with no
// reset in between, is checked alone.
TEST(WeightedGolden, SortingNetworksKeepConstantsPerConstraint) {
  const LitVector weights{1, 1, 1};  // three inputs: the sorter is padded with false
  for (const InputCase& in : input_cases(3)) {
    auto twice = [&](IDManager& idm, BasicClauseSet& set, LitVector& lits) {
      BasicClauseSet first;
      LitVector w = weights;
      PBSortingNetworks::encode_atmostN(idm, first, w, lits, 1);
      first.clear_direct();
      PBSortingNetworks::encode_atmostN(idm, set, w, lits, 1);
    };
    ASSERT_TRUE(check_weighted("second sorting network", twice, in, weights, 1, Expect()));
  }
  PBSortingNetworks::finalize();
}

// Sums of weights beyond 64 bits end the run with a message, under every code that adds.
void encode_overflowing_weights(int32_t code) {
  IDManager idm;
  BasicClauseSet set;
  LitVector lits{1, 2, 3}, weights{LINT(1) << 62, LINT(1) << 62, 1};
  pb_encoding = code;
  encode_atmost_pb(idm, set, lits, weights, LINT(1) << 62);
}

TEST(WeightedGoldenDeath, WeightSumOverflowEndsTheRunWithCodeOne) {
  for (int32_t code : {PB_ENC_SORTERS, PB_ENC_WARNERS, PB_ENC_WARNERS_OPT, PB_ENC_SWC}) {
    EXPECT_EXIT(encode_overflowing_weights(code), testing::ExitedWithCode(1),
                "^ERROR! Too large constants encountered in constraint\\.\n$")
        << "code " << code;
  }
}

}  // namespace
