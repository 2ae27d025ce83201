// The bound of MSU3 and of the binary search, kept for the whole level: the relaxation
// variables join it as they are created, and "their weight is at most k" is a literal to
// assume, so a new core or probe adds clauses and never re-translates the constraint.
// Unit weights use a totalizer whose outputs are built only up to the largest k asked for;
// other weights a binary adder chain, n * log(sum) clauses, with one comparator per k.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include <minisat/core/SolverTypes.h>

#include "wrapper/id_manager.hh"
#include "wrapper/solver_wrapper.hh"

class IncrementalBound {
public:
  typedef std::function<void(const std::vector<LINT>&)> Sink;

  // Clauses go to sink, as signed literals; fresh variables come from ids.
  IncrementalBound(bool weighted, IDManager& ids, Sink sink)
      : weighted(weighted), ids(&ids), sink(std::move(sink)) {}

  // New relaxation variables with their (positive) weights.
  void add(const std::vector<LINT>& vars, const std::vector<LINT>& weights);
  // A literal whose truth makes the weight of the true variables at most k (k >= 0);
  // 0 when nothing needs bounding (k at least the total weight).
  LINT at_most(LINT k);
  LINT total() const { return total_weight; }

private:
  struct Node {
    int32_t left = -1, right = -1;
    uint64_t size = 1;
    std::vector<LINT> out;  // out[j] is implied by at least j + 1 true inputs
    uint64_t built_left = 0, built_right = 0;
  };
  int32_t tree(const std::vector<LINT>& vars, std::size_t from, std::size_t to);
  void extend(int32_t node, uint64_t want);
  LINT fresh();
  void add_term(LINT var, LINT weight);
  // Sum and carry of up to three bits (0 stands for the constant false).
  void add_bits(LINT a, LINT b, LINT c, LINT& sum, LINT& carry);

  bool weighted;
  IDManager* ids;
  Sink sink;
  LINT total_weight = 0;
  // Unit weights.
  std::vector<Node> nodes;
  int32_t root = -1;
  uint64_t outputs = 0;  // outputs every node of the tree is built to
  // Other weights: the sum of the weighted variables in binary, least significant first.
  std::vector<LINT> sum_bits;
  std::map<LINT, LINT> comparators;
};

// The subset sums of a growing list of weights, as one bit per sum, for the least sum above
// a bound. Beyond max_bits (a sum of size weights can reach billions) it stops tracking and
// answers bound + 1, still a sum no larger than the least one above the bound.
class SubsetSums {
public:
  explicit SubsetSums(uint64_t max_bits = uint64_t(1) << 27) : max_bits(max_bits) {}
  void add(LINT weight);
  // The least subset sum greater than a (the weights' sum + 1 when there is none).
  LINT next_above(LINT a) const;

private:
  uint64_t max_bits;
  uint64_t sum = 0;
  bool exact = true;
  std::vector<uint64_t> bits{1};  // bit s set when some subset sums to s
};
