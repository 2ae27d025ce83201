// Clause ids count clause objects over the whole process. This suite holds a single test
// so that it starts from the very first id.
#include <gtest/gtest.h>

#include "clauses/clause_set.hh"
#include "encodings/card_networks.hh"
#include "wrapper/id_manager.hh"

namespace {

TEST(ClauseIds, CountClauseObjectsFromOneAcrossSets) {
  ASSERT_EQ(ClauseIdManager::instance, nullptr) << "no clause may exist before this test";

  // The three-literal cardinality network with k = 1 from top_id 3: its 17 clauses are the
  // first clause objects of the process, in this order.
  IDManager idm;
  idm.top_id = 3;
  BasicClauseSet net;
  LitVector lits{1, 2, 3};
  CardinalityNetworks::encode_atmostN(idm, net, lits, 1);
  const std::vector<LitVector> expected = {
      {-4}, {-1, 5}, {-2, 5}, {-1, -2, 6}, {-3, 7}, {-4, 7}, {-3, -4, 8}, {-5, 9}, {-7, 9},
      {-5, -7, 10}, {-6, 11}, {-8, 11}, {-6, -8, 12}, {-10, 13}, {-11, 13}, {-10, -11, 14}, {-13}};
  std::vector<BasicClause*> got = net.sorted_by_id();
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i]->id, i + 1);
    EXPECT_EQ(got[i]->lits, expected[i]) << "clause id " << i + 1;
  }
  EXPECT_EQ(idm.top_id, 14u);

  // Another set: an equal clause is the old object with its old id, a new one takes 18.
  BasicClauseSet other;
  BasicClause* shared = other.create_binary_clause(9, -5);
  EXPECT_EQ(shared->id, 2u + 6);  // (-5, 9) was the eighth clause
  EXPECT_EQ(other.create_binary_clause(1, 2)->id, 18u);
  EXPECT_EQ(ClauseIdManager::peek_id(), 19u);

  // Once released by both sets, the literals get a new object; ids are never reused.
  net.clear_direct();
  EXPECT_EQ(ClauseRegistry::clreg_instance->get_cl_refs(shared), 1);
  other.clear_direct();
  BasicClauseSet third;
  EXPECT_EQ(third.create_binary_clause(-5, 9)->id, 19u);
  EXPECT_EQ(third.create_unit_clause(-4)->id, 20u);
}

}  // namespace
