// The bound of MSU3 and of the binary search, kept for the whole level: the relaxation
// variables join it as they are created, and "their weight is at most k" is a literal to
// assume, so a new core or probe adds clauses and never re-translates the constraint.
// Unit weights use a totalizer whose outputs are built only up to the largest k asked for.
// Other weights use one totalizer per binary digit of the weights, chained by carries; it
// propagates far better than an adder. Under a ceiling on the bounds asked each digit
// counts only as far as a sum within the ceiling can reach. The counters get spare slots,
// inputs bound to no variable yet, so that a few variables joining take a slot each; when
// they do not fit, the counters are built again (the old ones are switched off). Where those
// would be too large, a binary adder chain (n * log(sum) clauses, one comparator per k)
// serves instead.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <vector>

#include <minisat/core/SolverTypes.h>

#include "wrapper/id_manager.hh"
#include "wrapper/solver_wrapper.hh"

class IncrementalBound {
public:
  typedef std::function<void(const std::vector<LINT>&)> Sink;
  // Told that the clauses given while generation() was g constrain nothing any more.
  typedef std::function<void(uint64_t)> Retire;

  // Clauses go to sink, as signed literals; fresh variables come from ids.
  IncrementalBound(bool weighted, IDManager& ids, Sink sink, Retire retire = Retire())
      : weighted(weighted), ids(&ids), sink(std::move(sink)), retire(std::move(retire)) {}

  // New relaxation variables with their (positive) weights.
  void add(const std::vector<LINT>& vars, const std::vector<LINT>& weights);
  // A literal whose truth makes the weight of the true variables at most k (k >= 0);
  // 0 when nothing needs bounding (k at least the total weight).
  LINT at_most(LINT k);
  LINT total() const { return total_weight; }
  // No bound above c will be asked (one that is gets the counters built again): the digit
  // counters are built only as far as bounds up to c need. True when that changes them.
  bool set_ceiling(LINT c);
  // No variable will join any more: the counters are built again without spare slots
  // when they have any (true then), for a smaller bound to keep.
  bool seal();
  // The generation of the clauses given now; it moves on when the digit counters are
  // replaced, after the clauses of the old generation have been retired.
  uint64_t generation() const { return current_generation; }
  // Weighted variables get digit counters while their estimated clauses stay below this.
  uint64_t digit_clause_limit = 250000;
  // The fewest spare slots the digit counters get while variables may join, and one more
  // per spare_share variables (0: none more).
  std::size_t min_spare = 8;
  std::size_t spare_share = 8;
  // Digit counters built so far (for the tests).
  uint64_t digit_builds() const { return builds; }

private:
  struct Node {
    int32_t left = -1, right = -1;
    uint64_t size = 1;
    std::vector<LINT> out;  // out[j] is implied by at least j + 1 true inputs
    uint64_t built_left = 0, built_right = 0;
    uint64_t cap = std::numeric_limits<uint64_t>::max();  // the most outputs it gets
  };
  // A totalizer: a tree of nodes whose root counts its inputs in unary.
  struct Counter {
    std::vector<Node> nodes;
    int32_t root = -1;
    uint64_t outputs = 0;  // outputs every node of the tree is built to
  };
  int32_t tree(Counter& t, const std::vector<LINT>& vars, std::size_t from, std::size_t to);
  void join(Counter& t, const std::vector<LINT>& vars);
  // Joins literals that count already ("at least 1", "at least 2", ... of something) as
  // one node.
  void join_counted(Counter& t, const std::vector<LINT>& counted);
  // Node id becomes the root, or the right child of a new root above the old one.
  void hang(Counter& t, int32_t id);
  void extend(Counter& t, int32_t node, uint64_t want);
  uint64_t size(const Counter& t) const { return t.root < 0 ? 0 : t.nodes[t.root].size; }
  LINT fresh();
  void emit(std::vector<LINT>& clause);
  // Digit counters for the weighted variables, replacing the previous ones.
  void build_digits();
  // The inputs and the outputs wanted of each digit's counter with that many slots; the
  // estimated clauses.
  uint64_t plan_digits(int top, std::size_t spare, std::vector<uint64_t>& inputs_at,
                       std::vector<uint64_t>& want, std::vector<uint64_t>& own_cap) const;
  LINT digits_at_most(LINT k);
  // The binary adder, for weighted variables whose digit counters would be too large.
  void add_term(LINT var, LINT weight);
  // Sum and carry of up to three bits (0 stands for the constant false).
  void add_bits(LINT a, LINT b, LINT c, LINT& sum, LINT& carry);
  LINT adder_at_most(LINT k);

  bool weighted;
  IDManager* ids;
  Sink sink;
  Retire retire;
  LINT total_weight = 0;
  // Unit weights.
  Counter unit;
  // Other weights, all so far.
  std::vector<LINT> wvars, wweights;
  // Digit counters: digit b counts the variables whose weight has bit b, its tare
  // variable (below the top digit) and the carries of digit b - 1 (its outputs "at least
  // 2j"), so the top digit counts floor((sum + tare) / 2^top). The bound k assumes the
  // tare 2^top - 1 - (k mod 2^top) and "the top count is at most floor(k / 2^top)". Every
  // clause carries the negated selector, so retiring the counters is one unit.
  bool digits_stale = false;
  LINT ceiling = std::numeric_limits<LINT>::max();
  bool use_adder = false;
  uint64_t current_generation = 0;
  LINT selector = 0;  // 0 while clauses need no guard
  std::vector<Counter> digits;
  std::vector<LINT> tare;
  // Per digit, "more of its own inputs true than any bound up to the ceiling allows", or 0.
  std::vector<LINT> overflow;
  // Spare slots: slots[s][b] is slot s's input of digit b. A variable of weight w taking
  // a slot implies its inputs of the digits where w has a 1; the others, never implied,
  // stay false in every model the bound needs (more true inputs only count more).
  // The counters are cut for the weight the free slots could still bring.
  bool sealed = false;
  std::vector<std::vector<LINT>> slots;
  std::size_t free_slot = 0;
  uint64_t builds = 0;
  bool take_slots(const std::vector<LINT>& vars, const std::vector<LINT>& weights);
  // The adder: the sum of the weighted variables in binary, least significant first.
  std::vector<LINT> sum_bits;
  std::map<LINT, LINT> comparators;
};

// The subset sums of a growing list of weights, as one bit per sum, for the least sum above
// a bound. Sums above cap are tracked only as far as a whole word of bits goes: past them the
// answer is the least value not tracked, which no subset sum above the bound is below.
// Beyond max_bits (a sum of size weights can reach billions) it stops tracking and answers
// bound + 1, still a sum no larger than the least one above the bound.
class SubsetSums {
public:
  explicit SubsetSums(uint64_t max_bits = uint64_t(1) << 27,
                      LINT cap = std::numeric_limits<LINT>::max())
      : max_bits(max_bits), cap(static_cast<uint64_t>(cap)) {}
  void add(LINT weight);
  // The least subset sum greater than a (the weights' sum + 1 when there is none).
  LINT next_above(LINT a) const;

private:
  uint64_t max_bits;
  uint64_t cap;
  uint64_t sum = 0;  // of every weight, saturated
  bool exact = true;
  std::vector<uint64_t> bits{1};  // bit s set when some subset sums to s
};
