// Conversion of a stored constraint into a reduced, shared decision diagram, largest
// coefficient at the root.
#include "pbtrans/pb_solver.hh"

namespace pbt {

namespace {

// Keys are (terms left, lower limit), both small and dense: a plain XOR of the two would
// put whole diagonals of keys into one bucket, so the parts are mixed first.
struct MemoHash {
  size_t operator()(const Pair<int, Int>& k) const {
    uint64_t h = (uint64_t)k.second * 0x9E3779B97F4A7C15ULL ^ (uint64_t)(uint32_t)k.first;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    return (size_t)(h ^ (h >> 32));
  }
};
typedef Map<Pair<int, Int>, Formula, MemoHash> BddMemo;

// A decision still open: term size - 1 is being decided, its true branch is built first.
struct Pending {
  int size;
  Int sum_if_true, sum_if_false;
  Int material_left;  // of both branches: the term's coefficient taken off
  Pair<int, Int> key;
  Lit p;
  bool hi_built;
  Formula hi;  // the true branch, once built
};

// The diagram of the first `size` terms, the decided ones contributing `sum` and the
// undecided ones at most `material_left`. Memoised on (size, remaining lower limit): two
// paths that leave the same lower limit share their sub-diagram.
//
// A path is as deep as the constraint is long, so the decisions still open are kept on a
// stack of their own instead of the call stack. The nodes are made in the order of the
// plain recursion (true branch, false branch, then the decision), which fixes their
// indices and with them the clausifier's variable numbering.
class DiagramBuilder {
public:
  DiagramBuilder(Linear& c, BddMemo& memo, int max_cost) : c(c), memo(memo), max_cost(max_cost) {}

  Formula build(int size, Int sum, Int material_left) {
    Formula r;
    bool done = open(size, sum, material_left, r);
    for (;;) {
      if (!done) {
        // The decision just opened: its true branch first.
        const Pending& top = open_decisions.last();
        done = open(top.size - 1, top.sum_if_true, top.material_left, r);
        continue;
      }
      if (open_decisions.size() == 0) return r;
      if (r == _undef_) {
        open_decisions.clear();
        return _undef_;
      }
      Pending& top = open_decisions.last();
      if (!top.hi_built) {
        top.hi_built = true;
        top.hi = r;
        done = open(top.size - 1, top.sum_if_false, top.material_left, r);
        continue;
      }
      r = ITE(Formula(Lit(var(top.p))), top.hi, r);
      memo.set(top.key, r);
      open_decisions.pop();
    }
  }

private:
  Linear& c;
  BddMemo& memo;
  int max_cost;
  vec<Pending> open_decisions;

  // True with the diagram in r when it is known at once (a constant, the abandoned
  // _undef_, or a memo entry); false when a decision was opened.
  bool open(int size, Int sum, Int material_left, Formula& r) {
    Int lower_limit = c.lo == Int_MIN ? Int_MIN : c.lo - sum;
    Int upper_limit = c.hi == Int_MAX ? Int_MAX : c.hi - sum;
    if (lower_limit <= 0 && upper_limit >= material_left) {
      r = _1_;
      return true;
    }
    if (lower_limit > material_left || upper_limit < 0) {
      r = _0_;
      return true;
    }
    if (FEnv::nodes_since_mark() > max_cost) {
      r = _undef_;
      return true;
    }

    // The remaining limit fixes the decided sum; without a lower bound only the upper one
    // tells two sums apart.
    Pair<int, Int> key(size, c.lo == Int_MIN ? upper_limit : lower_limit);
    if (memo.peek(key, r)) return true;

    int i = size - 1;
    Int k = c(i);
    Lit p = c[i];
    Pending d;
    d.size = size;
    d.sum_if_true = sign(p) ? sum : sum + k;
    d.sum_if_false = sign(p) ? sum + k : sum;
    d.material_left = material_left - k;
    d.key = key;
    d.p = p;
    d.hi_built = false;
    open_decisions.push(d);
    return false;
  }
};

}  // namespace

Formula convertToBdd(Linear& c, int max_cost) {
  BddMemo memo;
  Int sum = 0;
  for (int i = 0; i < c.size; i++) sum += c(i);  // within range: the store checked the total
  FEnv::push_mark();
  Formula r = DiagramBuilder(c, memo, max_cost).build(c.size, 0, sum);
  if (r == _undef_)
    FEnv::pop_to_mark();
  FEnv::drop_mark();
  return r;
}

}  // namespace pbt
