// Renumbering and exporting clause collections: the maps keep full 64-bit ids, equal
// external numbers share one store variable, and what cannot be done ends the run with
// a message and exit code 2.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "clauses/clset_utils.hh"

namespace {

typedef StdSet<int, IntHash, IntEqual> IntSet;

struct Clauses {
  std::vector<std::unique_ptr<Clause32>> owned;
  ClauseSet cs;
  explicit Clauses(const std::vector<Clause32>& cls) {
    for (const Clause32& c : cls) {
      owned.emplace_back(new Clause32(c));
      cs.push_back(owned.back().get());
    }
  }
};

TEST(ClauseSetUtils, MapVarIdsGivesFreshIdsToUnmappedVariablesAtFullWidth) {
  struct Row {
    uint64_t top0;
    std::vector<Clause32> clauses;
    IntSet skip;
    VarIdMap before, after;
    uint64_t top;
  };
  const uint64_t big = (uint64_t(1) << 32) + 5;  // ids above 32 bits are kept as they are
  const Row rows[] = {
      {10, {{1, -2}, {2, 3}}, {3}, {}, {{1, 11}, {2, 12}}, 12},
      {10, {{-4, 1}, {1, 4}}, {}, {{4, 7}}, {{4, 7}, {1, 11}}, 11},
      {big, {{5}, {-6, 5}}, {}, {}, {{5, LINT(big) + 1}, {6, LINT(big) + 2}}, big + 2},
      {3, {{std::numeric_limits<int32_t>::min()}}, {}, {}, {{LINT(1) << 31, 4}}, 4},
  };
  for (const Row& r : rows) {
    Clauses c(r.clauses);
    IDManager idm;
    idm.top_id = r.top0;
    IntSet s1{1, 2, 3}, s2 = r.skip;
    VarIdMap m = r.before;
    ClauseSetUtils::map_var_ids(c.cs, idm, s1, s2, m);
    EXPECT_EQ(m, r.after) << "top " << r.top0;
    EXPECT_EQ(idm.top_id, r.top);
  }
}

TEST(ClauseSetUtils, UnmapVarIdsKeepsTheProtectedVariablesUnlessAll) {
  Clauses c({{1, -2}, {-3}});
  for (bool all : {false, true}) {
    IDManager idm;
    IntSet s1{2}, s2{1, 3};
    VarIdMap m{{1, 11}, {2, 12}, {3, 13}, {9, 19}};
    ClauseSetUtils::unmap_var_ids(c.cs, idm, s1, s2, m, all);
    VarIdMap expected = all ? VarIdMap{{9, 19}} : VarIdMap{{2, 12}, {9, 19}};
    EXPECT_EQ(m, expected) << "all " << all;
  }
}

// The exporter numbers its variable v as 100 + v / 2, so 2 and 3 are one external variable.
struct Exporter : ClSetExporter {
  Clauses source;
  ClHandleSet set;
  bool with_set;
  Exporter(const std::vector<Clause32>& cls, bool with) : source(cls), with_set(with) {}
  const ClauseSet& clauses() override { return source.cs; }
  int32_t external_id(int32_t var) override { return 100 + var / 2; }
  ClHandleSet* handles() override { return with_set ? &set : nullptr; }
};

struct Store : CNFStore {
  int32_t next;
  std::vector<Clause32> added;
  explicit Store(int32_t first) : next(first) {}
  int32_t new_var() override { return next++; }
  ClHandle add_clause(const Clause32& lits) override {
    added.push_back(lits);
    return reinterpret_cast<ClHandle>(static_cast<std::uintptr_t>(added.size()));
  }
};

TEST(ClauseSetUtils, ExportMapsEqualExternalNumbersToOneStoreVariable) {
  for (bool with_set : {false, true}) {
    Exporter ex({{2, -5}, {-3, 4, 7}, {}}, with_set);
    Store store(40);
    VarIdMap m{{103, 77}};  // external 103 (variable 7) is mapped already
    ClauseSetUtils::export_cnf(ex, store, m);
    const std::vector<Clause32> expected = {{40, -41}, {-40, 41, 77}, {}};
    EXPECT_EQ(store.added, expected);
    EXPECT_EQ(m, (VarIdMap{{101, 40}, {102, 41}, {103, 77}}));
    EXPECT_EQ(ex.set.size(), with_set ? 3u : 0u);
  }
}

TEST(ClauseSetUtilsDeath, WhatCannotBeDoneEndsTheRunWithAMessage) {
  Clauses c(std::vector<Clause32>{Clause32{1}});
  IDManager idm;
  IntSet s;
  VarIdMap m1, m2;
  EXPECT_EXIT(ClauseSetUtils::map_var_ids(c.cs, idm, s, m1, m2), testing::ExitedWithCode(2),
              "^ERROR: renumbering a clause set through two variable maps is not available\n$");
  // A store variable mapped beyond 32 bits cannot be written into a 32-bit clause.
  Exporter ex(std::vector<Clause32>{Clause32{2}}, false);
  Store store(1);
  VarIdMap wide{{101, LINT(1) << 33}};
  EXPECT_EXIT(ClauseSetUtils::export_cnf(ex, store, wide), testing::ExitedWithCode(2),
              "^ERROR: clause store variable outside the 32-bit range\n$");
}

}  // namespace
