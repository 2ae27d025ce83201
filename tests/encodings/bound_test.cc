// The level-long bound of MSU3 and the binary search, checked exhaustively: after any
// sequence of additions and bounds, assuming the bound literal of k allows exactly the
// assignments of the relaxation variables that weigh at most k.
#include <gtest/gtest.h>

#include <minisat/core/Solver.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "encodings/wms_bound.hh"

namespace {

Minisat::Lit lit(LINT l) { return Minisat::mkLit(static_cast<Minisat::Var>(l < 0 ? -l : l), l < 0); }

struct Checked {
  IDManager ids;
  Minisat::Solver solver;  // every clause, as the level's one oracle gets them
  std::vector<LINT> vars, weights;
  // Every clause with the bound's generation when it came, and the generations retired.
  std::vector<std::pair<uint64_t, std::vector<LINT>>> clauses;
  std::set<uint64_t> retired;
  IncrementalBound bound;

  Checked(bool weighted, int nvars)
      : bound(
            weighted, ids,
            [this](const std::vector<LINT>& c) {
              grow(solver);
              Minisat::vec<Minisat::Lit> v;
              for (LINT l : c) v.push(lit(l));
              solver.addClause(v);
              clauses.emplace_back(bound.generation(), c);
            },
            [this](uint64_t g) {
              EXPECT_TRUE(retired.insert(g).second) << "generation " << g << " retired twice";
            }) {
    ids.top_id = static_cast<uint64_t>(nvars);
  }
  void grow(Minisat::Solver& s) {
    while (static_cast<uint64_t>(s.nVars()) <= ids.top_id) s.newVar();
  }
  // Fresh variables of these weights join the bound.
  void join(const std::vector<LINT>& ws) {
    std::vector<LINT> fresh;
    for (LINT w : ws) {
      fresh.push_back(static_cast<LINT>(++ids.top_id));
      vars.push_back(fresh.back());
      weights.push_back(w);
    }
    grow(solver);
    bound.add(fresh, ws);
  }
  // Every assignment of the variables so far under the bound of k, on the oracle that
  // got every clause and on one that got only those of generations not retired (what
  // the later levels keep).
  void expect_bound(LINT k, const std::string& what) {
    LINT t = bound.at_most(k);
    grow(solver);
    Minisat::Solver live;
    grow(live);
    for (const auto& c : clauses) {
      if (retired.count(c.first)) continue;
      Minisat::vec<Minisat::Lit> v;
      for (LINT l : c.second) v.push(lit(l));
      live.addClause(v);
    }
    for (uint32_t a = 0; a < (1u << vars.size()); ++a) {
      LINT sum = 0;
      Minisat::vec<Minisat::Lit> as;
      for (std::size_t i = 0; i < vars.size(); ++i) {
        bool on = (a >> i) & 1;
        if (on) sum += weights[i];
        as.push(lit(on ? vars[i] : -vars[i]));
      }
      if (t != 0) as.push(lit(t));
      EXPECT_EQ(solver.solve(as), sum <= k) << what << " k=" << k << " assignment " << a;
      EXPECT_EQ(live.solve(as), sum <= k) << what << " live clauses, k=" << k << " assignment " << a;
    }
  }
};

// Weighted rows run with the digit counters (two spare slots) and, with a clause limit of
// 0, on the adder.
TEST(IncrementalBound, AllowsExactlyTheAssignmentsWithinTheBound) {
  struct Row {
    bool weighted;
    std::vector<std::vector<LINT>> batches;  // weights of the variables added together
  };
  const Row rows[] = {
      {false, {{1, 1, 1}, {1}, {1, 1}}},
      {false, {{1}, {1}, {1}, {1}, {1}}},
      {false, {{1, 1, 1, 1, 1, 1, 1}}},
      {true, {{3, 5}, {2}, {7, 1}}},
      {true, {{6, 6, 6}, {6}}},
      {true, {{1000000, 3}, {999999, 1}}},
      {true, {{1, 2, 4, 8, 16}, {31}}},
      {true, {{1}, {1, 1}, {2}}},
      {true, {{5}, {12, 3}, {9, 9, 1}}},
      // Later batches that fit the spare slots, one heavier than every slot, and one with
      // more variables than the free slots.
      {true, {{7, 6, 3}, {5}, {1, 2}, {4}, {9}, {1, 1, 1}}},
  };
  std::mt19937 rng(7);
  for (const Row& r : rows)
    for (uint64_t limit : {uint64_t(250000), uint64_t(0)}) {
      if (!r.weighted && limit == 0) continue;
      LINT total = 0;
      for (const auto& b : r.batches)
        for (LINT w : b) total += w;
      Checked c(r.weighted, 0);
      c.bound.digit_clause_limit = limit;
      c.bound.min_spare = 2;
      for (std::size_t b = 0; b < r.batches.size(); ++b) {
        std::vector<LINT> vars;
        for (LINT w : r.batches[b]) {
          vars.push_back(static_cast<LINT>(++c.ids.top_id));
          c.vars.push_back(vars.back());
          c.weights.push_back(w);
        }
        c.grow(c.solver);
        c.bound.add(vars, r.batches[b]);
        std::string what = "row weighted=" + std::to_string(r.weighted) + " limit " +
                           std::to_string(limit) + " batch " + std::to_string(b);
        // Bounds in both directions, as the binary search probes them, and the ends.
        std::vector<LINT> ks = {0, total};
        for (int i = 0; i < 4; ++i) ks.push_back(static_cast<LINT>(rng() % (total + 1)));
        // Odd batches first cut the counters at a ceiling, which the larger bounds pass.
        if (b % 2 == 1) c.bound.set_ceiling(static_cast<LINT>(rng() % (total + 1)));
        for (LINT k : ks) c.expect_bound(k, what);
        // As the level ends: the counters cut at the bound that stays, without slots.
        if (b + 1 == r.batches.size()) {
          const LINT last = static_cast<LINT>(rng() % (total + 1));
          c.bound.set_ceiling(last);
          c.bound.seal();
          c.expect_bound(last, what + " kept");
        }
      }
      // Every build of the digit counters but the last is retired.
      if (r.weighted && limit != 0) {
        EXPECT_GE(c.bound.digit_builds(), 1u);
        EXPECT_EQ(c.bound.generation() + 1, c.bound.digit_builds());
        EXPECT_EQ(c.bound.generation(), c.retired.size());
      }
      if (limit == 0) {
        EXPECT_TRUE(c.retired.empty());
      }
    }
}

// Variables that fit the spare slots join the counters in place; a weight with a new top
// digit, more variables than the free slots, a higher ceiling or the seal build them again.
TEST(IncrementalBound, SpareSlotsSpareRebuilds) {
  Checked c(true, 0);
  c.bound.min_spare = 2;
  uint64_t builds = 0;
  auto join = [&c](const std::vector<LINT>& weights) { c.join(weights); };
  auto check = [&c, &builds](uint64_t new_builds, const std::string& what) {
    LINT total = 0;
    for (LINT w : c.weights) total += w;
    for (LINT k = 0; k <= total; k += 1 + total / 7) c.expect_bound(k, what);
    builds += new_builds;
    EXPECT_EQ(builds, c.bound.digit_builds()) << what;
  };
  c.bound.set_ceiling(1000);
  join({5, 3});
  check(1, "first");
  join({6});
  join({1});
  check(0, "in slots");
  join({9});
  check(1, "a new top digit");
  join({1, 1, 1});
  check(1, "more than the slots");
  EXPECT_FALSE(c.bound.set_ceiling(1000));
  EXPECT_TRUE(c.bound.seal());
  check(1, "sealed");
  EXPECT_FALSE(c.bound.seal());
}

// Under a ceiling below the total weight a digit's own inputs are counted only as far as
// the lightest weights with that bit fit under it, and the counts stop where the digit
// below can carry no more; a bound literal then also excludes the count past the cut.
// Every bound up to the ceiling must still allow exactly the assignments within it,
// spare slots taken or not.
TEST(IncrementalBound, CountsCutAtTheCeilingKeepEveryBound) {
  struct Row {
    const char* what;
    LINT lo, hi;  // weights drawn in lo .. hi
  };
  const Row rows[] = {{"small", 1, 9}, {"wide", 1, 700}, {"equal bits", 12, 14}, {"one bit", 32, 32}};
  std::mt19937 rng(99);
  for (const Row& r : rows)
    for (int rep = 0; rep < 12; ++rep) {
      Checked c(true, 0);
      c.bound.min_spare = rep % 3 == 0 ? 0 : 2;
      const std::size_t n = 4 + rng() % 6;
      std::vector<LINT> weights;
      LINT total = 0;
      for (std::size_t i = 0; i < n; ++i) {
        weights.push_back(r.lo + static_cast<LINT>(rng() % static_cast<uint32_t>(r.hi - r.lo + 1)));
        total += weights.back();
      }
      const LINT ceiling = static_cast<LINT>(rng() % static_cast<uint32_t>(total));
      // The last two variables join later, into slots when there are any.
      std::vector<LINT> first(weights.begin(), weights.end() - 2), later(weights.end() - 2, weights.end());
      c.bound.set_ceiling(ceiling);
      c.join(first);
      const std::string what = std::string(r.what) + " rep " + std::to_string(rep) + " ceiling " +
                               std::to_string(ceiling);
      c.expect_bound(ceiling / 2, what + " first");
      c.join(later);
      if (rep % 2 == 1) c.bound.seal();
      for (LINT k = 0; k <= ceiling; k += 1 + ceiling / 9) c.expect_bound(k, what);
      c.expect_bound(ceiling, what);
    }
}

// The least subset sum of ws above a, the sums enumerated; above them all, the larger of
// a and the whole sum, plus 1.
LINT least_sum_above(const std::vector<LINT>& ws, LINT a) {
  LINT total = 0;
  for (LINT w : ws) total += w;
  std::vector<bool> reach(static_cast<std::size_t>(total) + 1, false);
  for (uint32_t m = 0; m < (1u << ws.size()); ++m) {
    LINT s = 0;
    for (std::size_t i = 0; i < ws.size(); ++i)
      if ((m >> i) & 1) s += ws[i];
    reach[static_cast<std::size_t>(s)] = true;
  }
  for (LINT k = std::max<LINT>(a + 1, 0); k <= total; ++k)
    if (reach[static_cast<std::size_t>(k)]) return k;
  return std::max(a, total) + 1;
}

// The least subset sum above every bound, against the sums enumerated, as the weights
// arrive one by one; past its bit budget the answer is the bound + 1.
TEST(SubsetSums, LeastSumAboveTheBound) {
  const std::vector<std::vector<LINT>> rows = {
      {3, 5}, {1, 1, 1}, {64, 1, 130}, {7, 7, 7, 200}, {63, 64, 65, 127, 128, 129}, {1000}};
  for (const std::vector<LINT>& ws : rows) {
    SubsetSums sums;
    std::vector<LINT> sofar;
    for (LINT w : ws) {
      sums.add(w);
      sofar.push_back(w);
      LINT total = 0;
      for (LINT x : sofar) total += x;
      for (LINT a = -1; a <= total + 2; ++a) {
        EXPECT_EQ(least_sum_above(sofar, a), sums.next_above(a)) << "bound " << a << " after " << sofar.size() << " weights";
      }
    }
  }
  SubsetSums small(100);
  small.add(60);
  EXPECT_EQ(60, small.next_above(3));
  small.add(60);  // 120 sums need more bits than 100
  EXPECT_EQ(4, small.next_above(3));
}

// With a cap the sums above it are tracked only as far as a word of bits goes: the answer
// is the least sum above the bound when that sum is within the cap, and otherwise a value
// above the bound and no larger than that sum. A cap keeps the sums exact where the whole
// sum would pass the bit budget.
TEST(SubsetSums, CappedSumsAreExactUpToTheCap) {
  struct Row {
    LINT cap;
    std::vector<LINT> weights;
  };
  const std::vector<Row> rows = {
      {10, {3, 5, 7}}, {63, {40, 30, 1, 64}}, {64, {65, 2, 200, 31}}, {0, {1, 2}},
      {100, {1000, 7, 7, 90}}, {130, {129, 1, 1, 64, 64, 70}},
  };
  for (const Row& row : rows) {
    SubsetSums sums(uint64_t(1) << 27, row.cap);
    std::vector<LINT> sofar;
    for (LINT w : row.weights) {
      sums.add(w);
      sofar.push_back(w);
      LINT total = 0;
      for (LINT x : sofar) total += x;
      for (LINT a = -1; a <= total + 1; ++a) {
        const LINT least = least_sum_above(sofar, a);
        const LINT got = sums.next_above(a);
        const std::string what = "cap " + std::to_string(row.cap) + " bound " + std::to_string(a) +
                                 " after " + std::to_string(sofar.size()) + " weights";
        if (least <= row.cap) {
          EXPECT_EQ(least, got) << what;
        } else {
          EXPECT_GT(got, a) << what;
          EXPECT_LE(got, least) << what;
        }
      }
    }
  }
  SubsetSums capped(100, 70);
  capped.add(60);
  capped.add(60);  // the cap keeps it within the 100 bits
  EXPECT_EQ(60, capped.next_above(3));
}

}  // namespace
