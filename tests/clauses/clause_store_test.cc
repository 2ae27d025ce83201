// The registry's sharing and normalisation, reference counts and releases, and the
// weights and counters of clause sets.
#include <gtest/gtest.h>

#include <limits>
#include <cstdlib>
#include <vector>

#include "clauses/clause_set.hh"

namespace {

const LINT kTop = std::numeric_limits<LINT>::max();

// One registry serves all the tests of the process, and clauses left by one test stay visible to
// the next. Most ClauseSet tests therefore use a variable range of their own, such as 1001 or
// 2001.
ClauseRegistry& reg() { return *ClauseRegistry::clreg_instance; }

// The hash is fixed: h = (h << 3) ^ |lit|, 64-bit unsigned.
TEST(ClauseRegistry, LiteralVectorHash) {
  struct Row {
    LitVector v;
    uint64_t h;
  };
  // For {-1, 2, -3} the hash goes 1, then 8 ^ 2 = 10, then 80 ^ 3 = 83; signs play no part. In the
  // last row 2^62 shifted by 3 leaves nothing of 64 bits, so only the final 1 remains.
  const Row rows[] = {{{}, 0},
                      {{-5}, 5},
                      {{1, -2}, (1u << 3) ^ 2u},
                      {{-1, 2, -3}, (((1u << 3) ^ 2u) << 3) ^ 3u},
                      {{LINT(1) << 62, 1}, 1}};  // the top bits shift out
  for (const Row& r : rows) EXPECT_EQ(LitVectHash()(&r.v), r.h) << r.v.size();
}

TEST(ClauseRegistry, ExistsBeforeMain) { ASSERT_NE(ClauseRegistry::clreg_instance, nullptr); }

TEST(ClauseRegistry, NormalisesAndSharesEqualClauses) {
  struct Row {
    LitVector request, same_as, lits;
  };
  const Row rows[] = {
      {{3, -1, 3}, {-1, 3}, {-1, 3}},
      {{2, -2}, {2, -2}, {2, -2}},  // a tautology keeps both literals
      {{2, 2}, {2}, {2}},
      {{}, {}, {}},  // the empty clause is registered like any other
      {{-9, 4, -9, 4, 1}, {1, 4, -9}, {1, 4, -9}},
  };
  for (const Row& r : rows) {
    // The rows are const and the vector form rewrites its argument, so each request is copied
    // first.
    LitVector req = r.request, same = r.same_as;
    BasicClause* a = reg().create_clause(req);
    BasicClause* b = reg().create_clause(same);
    EXPECT_EQ(a, b);
    // Sorted by absolute value, the sign order of x and -x is not fixed.
    LitVector got = a->lits;
    if (r.lits == LitVector{2, -2}) {
      EXPECT_EQ(got.size(), 2u);
      EXPECT_EQ(std::abs(got[0]), 2);
      EXPECT_EQ(got[0], -got[1]);
    } else {
      EXPECT_EQ(got, r.lits);
    }
    EXPECT_EQ(req, got) << "the vector form normalises the caller's vector in place";
    EXPECT_EQ(a->weight, 0);
    // Creating a clause in the registry takes no reference. The count stays 0 until a set inserts
    // the clause, and lookup finds it all the same.
    EXPECT_EQ(reg().get_cl_refs(a), 0);
    EXPECT_EQ(reg().lookup(got), a);
  }
}

TEST(ClauseRegistry, PointerFormLeavesTheCallersLiteralsAlone) {
  const LINT raw[] = {5, -3, 5};
  // The literals are const here, so sorting and dropping the repeated 5 must happen on a copy. The
  // vector {-3, 5} then finds the same object.
  BasicClause* c = reg().create_clause(3, raw);
  EXPECT_EQ(c->lits, (LitVector{-3, 5}));
  EXPECT_EQ(raw[0], 5);
  EXPECT_EQ(raw[2], 5);
  LitVector v{-3, 5};
  EXPECT_EQ(reg().create_clause(v), c);
}

TEST(ClauseRegistry, NormalisingDropsOnlyAdjacentRepeats) {
  struct Row {
    LitVector in, out;
  };
  // Sorting goes by absolute value, so 2, -2, 2 already counts as ordered. The -2 keeps the two 2s
  // apart, and both stay.
  const Row rows[] = {{{}, {}}, {{4}, {4}}, {{1, 1, 2, 2, 2}, {1, 2}}, {{2, -2, 2}, {2, -2, 2}}};
  for (const Row& r : rows) {
    LitVector v = r.in;
    BasicClause* c = reg().create_clause(v);
    EXPECT_EQ(v, r.out);
    EXPECT_EQ(c->lits, r.out);
    EXPECT_EQ(reg().find_or_create(r.out), c) << "the normalised form finds the same clause";
  }
}

TEST(ClauseSet, InsertionCountsEachSetOnce) {
  BasicClauseSet s;
  BasicClause* c = s.create_binary_clause(-1001, 1002);
  EXPECT_EQ(reg().get_cl_refs(c), 1);
  // A second insertion, by pointer or by the same literals in another order, returns the member
  // and leaves the reference count, the size and n_total at 1.
  EXPECT_EQ(s.insert_clause(c), c);
  EXPECT_EQ(s.create_binary_clause(1002, -1001), c);
  EXPECT_EQ(reg().get_cl_refs(c), 1);
  EXPECT_EQ(s.size(), 1u);
  EXPECT_EQ(s.n_total, 1u);
  s.clear_direct();
}

TEST(ClauseSet, SharedClauseLivesUntilTheLastRelease) {
  // Earlier tests may have left clauses behind, so the end of this test is compared with these
  // counts and not with zero.
  std::size_t clauses0 = reg().num_clauses(), entries0 = reg().num_ref_entries();
  BasicClauseSet a, b;
  BasicClause* c = a.create_ternary_clause(2001, -2002, 2003);
  BasicClause* only_a = a.create_unit_clause(2004);
  EXPECT_EQ(b.create_ternary_clause(-2002, 2003, 2001), c);
  EXPECT_EQ(reg().get_cl_refs(c), 2);
  // The id is saved now because c must not be read once both sets have released it.
  uint64_t old_id = c->id;

  a.clear_direct();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.n_total, 2u) << "counters survive clear_direct";
  EXPECT_EQ(reg().get_cl_refs(c), 1);
  EXPECT_EQ(reg().lookup(LitVector{2001, -2002, 2003}), c);
  // The lookup goes by literals, as the pointer only_a no longer leads to a live clause.
  EXPECT_EQ(reg().lookup(LitVector{2004}), nullptr) << "only_a was released to 0";
  (void)only_a;

  b.clear_direct();
  EXPECT_EQ(reg().lookup(LitVector{2001, -2002, 2003}), nullptr);
  // No count entry outlives its clause.
  EXPECT_EQ(reg().num_clauses(), clauses0);
  EXPECT_EQ(reg().num_ref_entries(), entries0);

  BasicClauseSet again;
  BasicClause* d = again.create_ternary_clause(2001, -2002, 2003);
  // Ids only grow, so the new object has a larger one even if it lands at the old address.
  EXPECT_GT(d->id, old_id);
  EXPECT_EQ(reg().get_cl_refs(d), 1);
  again.clear_direct();
}

TEST(ClauseSet, DestroyingASetReleasesNothing) {
  BasicClause* c;
  {
    BasicClauseSet s;
    c = s.create_binary_clause(3001, 3002);
    BasicClauseSet t;
    t.insert_clause(c);
    EXPECT_EQ(reg().get_cl_refs(c), 2);
  }
  // Only clear_direct gives references back. Both sets are gone here, yet their two references
  // remain and keep the clause registered, which is why most of the other tests end with
  // clear_direct.
  EXPECT_EQ(reg().get_cl_refs(c), 2);
  LitVector v{3002, 3001};
  EXPECT_EQ(reg().create_clause(v), c) << "a later request gets the same object and id";
}

TEST(ClauseSet, ManyReleasesKeepTheRegistryConsistent) {
  // Freed addresses are reused by later clauses; stale entries would show up here.
  std::size_t clauses0 = reg().num_clauses(), entries0 = reg().num_ref_entries();
  for (int round = 0; round < 50; ++round) {
    BasicClauseSet s;
    // The 40 clauses of a round differ in their negative literal, so each is a separate object
    // with one reference. In round 0 both literals share a variable, as in (-4001, 4001), and such
    // a clause is stored too.
    for (LINT i = 1; i <= 40; ++i) s.create_binary_clause(-(4000 + i), 4000 + i + round);
    for (BasicClause* c : s) EXPECT_EQ(reg().get_cl_refs(c), 1);
    s.clear_direct();
    EXPECT_EQ(reg().num_clauses(), clauses0);
    EXPECT_EQ(reg().num_ref_entries(), entries0);
  }
}

TEST(ClauseSet, MaxVarIsTheLargestVariableSeen) {
  BasicClauseSet s;
  EXPECT_EQ(s.max_var, 0u);
  s.create_binary_clause(-7, 2);
  s.create_unit_clause(5);
  // The sign is ignored, so -7 counts as variable 7, and the later, smaller 5 does not lower the
  // maximum.
  EXPECT_EQ(s.max_var, 7u);
  LitVector empty;
  s.create_clause(empty);  // the empty clause has no variable
  EXPECT_EQ(s.max_var, 7u);
  s.clear_direct();
}

TEST(ClauseSet, FreshSetMakesEveryClauseHard) {
  BasicClauseSet s;
  EXPECT_EQ(s.def_cltype, CL_HARD);
  EXPECT_EQ(s.top_weight, kTop);
  EXPECT_EQ(s.def_weight, kTop);
  EXPECT_EQ(s.top_weight_set, 0);
  s.create_unit_clause(5001);
  s.create_binary_clause(5001, 5002);
  // The default type is hard, which gives a clause the set's top_weight, here the largest LINT.
  for (BasicClause* c : s) EXPECT_EQ(c->weight, kTop);
  EXPECT_EQ(s.n_hard, 2u);
  EXPECT_EQ(s.n_total, 2u);
  EXPECT_EQ(s.n_weight_one + s.n_other_weight, 0u);
  s.clear_direct();
}

TEST(ClauseSet, ClauseTypesGiveWeightsAndCounts) {
  struct Row {
    int type;
    LINT top, def, weight;
    uint64_t hard, one, other, total;
  };
  // The counter follows the weight asked for, before it is capped at top: equal to top counts as
  // hard, otherwise 1 as weight one, and the rest as other. With top 5 and def 7 the clause weighs
  // 5 but counts as other, while weight one under top 1 counts as hard.
  const Row rows[] = {
      {CL_HARD, 50, 7, 50, 1, 0, 0, 1},
      {CL_WEIGHT_ONE, 50, 7, 1, 0, 1, 0, 1},
      {CL_WEIGHT_ONE, 1, 7, 1, 1, 0, 0, 1},
      {CL_WEIGHT_ONE, 0, 7, 0, 0, 1, 0, 1},
      {CL_WEIGHT_ONE, -3, 7, -3, 0, 1, 0, 1},
      {CL_DEF_WEIGHT, 50, 7, 7, 0, 0, 1, 1},
      {CL_DEF_WEIGHT, 50, 1, 1, 0, 1, 0, 1},
      {CL_DEF_WEIGHT, 50, 50, 50, 1, 0, 0, 1},
      {CL_DEF_WEIGHT, 5, 7, 5, 0, 0, 1, 1},
      {99, 50, 7, 0, 0, 0, 0, 0},  // an unknown type gives no weight
  };
  LINT var = 6000;
  for (const Row& r : rows) {
    BasicClauseSet s;
    s.def_cltype = r.type;
    s.top_weight = r.top;
    s.def_weight = r.def;
    // Each row takes a new variable and so a new clause object. The unknown type of the last row
    // therefore shows the weight 0 that a clause starts with.
    BasicClause* c = s.create_unit_clause(++var);
    EXPECT_EQ(c->weight, r.weight) << "type " << r.type << " top " << r.top << " def " << r.def;
    EXPECT_EQ(s.n_hard, r.hard);
    EXPECT_EQ(s.n_weight_one, r.one);
    EXPECT_EQ(s.n_other_weight, r.other);
    EXPECT_EQ(s.n_total, r.total);
    s.clear_direct();
  }
}

TEST(ClauseSet, LastInsertingSetDecidesTheSharedWeight) {
  BasicClauseSet hard, soft;
  soft.def_cltype = CL_WEIGHT_ONE;
  BasicClause* c = hard.create_unit_clause(7001);
  EXPECT_EQ(c->weight, kTop);
  soft.insert_clause(c);
  // The weight is stored in the shared clause object, not per set, so the soft set's insertion
  // also changes what the hard set sees.
  EXPECT_EQ(c->weight, 1);
  hard.insert_clause(c);  // already a member: nothing changes
  EXPECT_EQ(c->weight, 1);
  hard.clear_direct();
  soft.clear_direct();
}

TEST(ClauseSet, ExplicitWeights) {
  BasicClauseSet s;
  s.top_weight = 100;
  LitVector lits{8001};
  BasicClause* c = s.registry->create_clause(lits);  // registered, not a member
  // 250 is capped at the top weight 100, but it was not asked for as the top weight, so it counts
  // as other and not as hard.
  s.set_cl_weight(c, 250);
  EXPECT_EQ(c->weight, 100);
  EXPECT_EQ(s.n_other_weight, 1u);
  s.set_cl_weight(c, 1);
  EXPECT_EQ(s.n_weight_one, 1u);
  s.set_cl_hard(c);
  EXPECT_EQ(c->weight, 100);
  EXPECT_EQ(s.n_hard, 1u);
  // Each call adds to the counters and takes nothing back for the weight the clause had before, so
  // one clause set three times gives a total of 3.
  EXPECT_EQ(s.n_total, 3u);
}

TEST(ClauseSet, SortedByIdFollowsCreation) {
  BasicClauseSet s;
  std::vector<BasicClause*> made;
  for (LINT i = 0; i < 30; ++i) made.push_back(s.create_binary_clause(9000 + i, -(9100 + i)));
  EXPECT_EQ(s.sorted_by_id(), made);
  // The comparator orders clause pointers by id, not by address, so the clause made first comes
  // first.
  EXPECT_TRUE(ClIDLess()(made[0], made[1]));
  s.clear_direct();
}

// Members whose ids lie close together are placed by id, far apart ones sorted: every
// third and every tenth of 300 clauses made one after the other, the rest in another set.
TEST(ClauseSet, SortedByIdFollowsCreationBetweenOtherSetsClauses) {
  // The steps give s 300, 100 and 30 members, whose ids lie 1, 3 and 10 apart because the clauses
  // between them go to the other set.
  for (int every : {1, 3, 10}) {
    BasicClauseSet s, others;
    std::vector<BasicClause*> made;
    for (LINT i = 0; i < 300; ++i) {
      BasicClauseSet& to = i % every == 0 ? s : others;
      BasicClause* c = to.create_binary_clause(9300 + i, -(9700 + i));
      if (&to == &s) made.push_back(c);
    }
    EXPECT_EQ(s.sorted_by_id(), made) << "every " << every;
    // Both sets are cleared so that the same literals get new objects, with new ids in creation
    // order, in the next round.
    s.clear_direct();
    others.clear_direct();
  }
  BasicClauseSet empty;
  EXPECT_TRUE(empty.sorted_by_id().empty());
}

}  // namespace
