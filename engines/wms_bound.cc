#include "engines/wms_bound.hh"

#include <algorithm>
#include <cassert>
#include <limits>

LINT IncrementalBound::fresh() { return static_cast<LINT>(++ids->top_id); }

void IncrementalBound::add(const std::vector<LINT>& vars, const std::vector<LINT>& weights) {
  assert(vars.size() == weights.size());
  if (vars.empty()) return;
  for (LINT w : weights) {
    assert(w > 0);
    if (__builtin_add_overflow(total_weight, w, &total_weight))
      total_weight = std::numeric_limits<LINT>::max();
  }
  if (weighted) {
    for (std::size_t i = 0; i < vars.size(); ++i) add_term(vars[i], weights[i]);
    // A comparator reads the sum bits of its time; the new terms are not in them.
    comparators.clear();
    return;
  }
  int32_t fresh_tree = tree(vars, 0, vars.size());
  if (root < 0) {
    root = fresh_tree;
  } else {
    Node joined;
    joined.left = root;
    joined.right = fresh_tree;
    joined.size = nodes[root].size + nodes[fresh_tree].size;
    nodes.push_back(joined);
    root = static_cast<int32_t>(nodes.size() - 1);
  }
  extend(root, outputs);
}

int32_t IncrementalBound::tree(const std::vector<LINT>& vars, std::size_t from, std::size_t to) {
  assert(from < to);
  Node n;
  if (to - from == 1) {
    n.out.push_back(vars[from]);
  } else {
    std::size_t mid = from + (to - from) / 2;
    n.left = tree(vars, from, mid);
    n.right = tree(vars, mid, to);
    n.size = to - from;
  }
  nodes.push_back(n);
  return static_cast<int32_t>(nodes.size() - 1);
}

// Builds the node's outputs 1 .. want (and its children's first): for every pair of
// counts i, j of its children, "i on the left and j on the right" implies output i + j.
// The pairs built before are skipped, so a node extended twice has each clause once.
void IncrementalBound::extend(int32_t id, uint64_t want) {
  if (nodes[id].left < 0) return;
  want = std::min(want, nodes[id].size);
  if (want <= nodes[id].out.size()) return;
  extend(nodes[id].left, want);
  extend(nodes[id].right, want);
  Node& n = nodes[id];
  const std::vector<LINT>& l = nodes[n.left].out;
  const std::vector<LINT>& r = nodes[n.right].out;
  const uint64_t old = n.out.size();
  while (n.out.size() < want) n.out.push_back(fresh());
  std::vector<LINT> clause;
  for (uint64_t i = 0; i <= l.size() && i <= want; ++i) {
    uint64_t j = 0;
    // Pairs with i <= built_left, j <= built_right and i + j <= old exist already.
    if (i <= n.built_left && old >= i) j = std::min<uint64_t>(n.built_right, old - i) + 1;
    for (; j <= r.size() && i + j <= want; ++j) {
      if (i + j == 0) continue;
      clause.clear();
      if (i > 0) clause.push_back(-l[i - 1]);
      if (j > 0) clause.push_back(-r[j - 1]);
      clause.push_back(n.out[i + j - 1]);
      sink(clause);
    }
  }
  n.built_left = l.size();
  n.built_right = r.size();
}

void IncrementalBound::add_bits(LINT a, LINT b, LINT c, LINT& sum, LINT& carry) {
  LINT in[3];
  int n = 0;
  for (LINT x : {a, b, c})
    if (x != 0) in[n++] = x;
  if (n == 0) {
    sum = carry = 0;
    return;
  }
  if (n == 1) {
    sum = in[0];
    carry = 0;
    return;
  }
  sum = fresh();
  carry = fresh();
  const LINT s = sum, k = carry;
  if (n == 2) {
    const LINT x = in[0], y = in[1];
    sink({-x, -y, -s});
    sink({x, y, -s});
    sink({-x, y, s});
    sink({x, -y, s});
    sink({-x, -y, k});
    sink({x, -k});
    sink({y, -k});
    return;
  }
  const LINT x = in[0], y = in[1], z = in[2];
  // sum = x xor y xor z: the clauses excluding every assignment of the wrong parity.
  for (int m = 0; m < 8; ++m) {
    const bool bx = m & 1, by = m & 2, bz = m & 4;
    const bool odd = bx ^ by ^ bz;
    sink({bx ? -x : x, by ? -y : y, bz ? -z : z, odd ? s : -s});
  }
  // carry = at least two of x, y, z.
  sink({-x, -y, k});
  sink({-x, -z, k});
  sink({-y, -z, k});
  sink({x, y, -k});
  sink({x, z, -k});
  sink({y, z, -k});
}

void IncrementalBound::add_term(LINT var, LINT weight) {
  LINT carry = 0;
  for (std::size_t i = 0; i < 64; ++i) {
    const uint64_t rest = static_cast<uint64_t>(weight) >> i;
    if (rest == 0 && carry == 0) break;
    if (i == sum_bits.size()) sum_bits.push_back(0);
    LINT s, c;
    add_bits(sum_bits[i], (rest & 1) ? var : 0, carry, s, c);
    sum_bits[i] = s;
    carry = c;
  }
}

LINT IncrementalBound::at_most(LINT k) {
  assert(k >= 0);
  if (k >= total_weight) return 0;
  if (!weighted) {
    const uint64_t want = static_cast<uint64_t>(k) + 1;
    if (want > outputs) {
      outputs = want;
      extend(root, outputs);
    }
    return -nodes[root].out[static_cast<std::size_t>(k)];
  }
  auto found = comparators.find(k);
  if (found != comparators.end()) return found->second;
  // The sum exceeds k exactly when, at some bit i that is 0 in k, the sum has a 1 while
  // every higher bit that is 1 in k is 1 in the sum as well.
  const LINT t = fresh();
  const uint64_t bound = static_cast<uint64_t>(k);
  std::vector<LINT> clause;
  for (std::size_t i = 0; i < sum_bits.size(); ++i) {
    if ((bound >> i) & 1 || sum_bits[i] == 0) continue;
    clause.assign({-t, -sum_bits[i]});
    bool needed = true;
    for (std::size_t j = i + 1; j < 64 && needed; ++j) {
      if (!((bound >> j) & 1)) continue;
      if (j >= sum_bits.size() || sum_bits[j] == 0) needed = false;  // the sum is below k there
      else clause.push_back(-sum_bits[j]);
    }
    if (needed) sink(clause);
  }
  comparators[k] = t;
  return t;
}

void SubsetSums::add(LINT weight) {
  assert(weight > 0);
  if (!exact) return;
  const uint64_t x = static_cast<uint64_t>(weight);
  if (__builtin_add_overflow(sum, x, &sum) || sum >= max_bits) {
    exact = false;
    bits = std::vector<uint64_t>();
    return;
  }
  const uint64_t words = sum / 64 + 1;
  bits.resize(words, 0);
  const uint64_t q = x / 64, r = x % 64;
  // bits |= bits << x, from the top word down so every read sees the old value.
  for (uint64_t i = words; i-- > q;) {
    uint64_t shifted = bits[i - q] << r;
    if (r != 0 && i > q) shifted |= bits[i - q - 1] >> (64 - r);
    bits[i] |= shifted;
  }
}

LINT SubsetSums::next_above(LINT a) const {
  if (!exact) return a + 1;
  uint64_t k = a < 0 ? 0 : static_cast<uint64_t>(a) + 1;
  if (k > sum) return static_cast<LINT>(std::max(sum + 1, k));
  // Word by word: the first set bit at or after k.
  uint64_t w = k / 64;
  uint64_t word = bits[w] & (~uint64_t(0) << (k % 64));
  while (word == 0 && ++w < bits.size()) word = bits[w];
  if (word == 0) return static_cast<LINT>(sum + 1);
  return static_cast<LINT>(w * 64 + static_cast<uint64_t>(__builtin_ctzll(word)));
}
