#include "encodings/wms_bound.hh"

#include <algorithm>
#include <cassert>
#include <limits>

LINT IncrementalBound::fresh() { return static_cast<LINT>(++ids->top_id); }

void IncrementalBound::emit(std::vector<LINT>& clause) {
  if (selector != 0) clause.push_back(-selector);
  sink(clause);
}

void IncrementalBound::add(const std::vector<LINT>& vars, const std::vector<LINT>& weights) {
  assert(vars.size() == weights.size());
  if (vars.empty()) return;
  for (LINT w : weights) {
    assert(w > 0);
    if (__builtin_add_overflow(total_weight, w, &total_weight))
      total_weight = std::numeric_limits<LINT>::max();
  }
  if (!weighted) {
    join(unit, vars);
    extend(unit, unit.root, unit.outputs);
    return;
  }
  wvars.insert(wvars.end(), vars.begin(), vars.end());
  wweights.insert(wweights.end(), weights.begin(), weights.end());
  // In slots the new terms join the counters that the bound literals read.
  if (!use_adder && !digits_stale && take_slots(vars, weights)) return;
  // A bound literal reads the sum of its time; the new terms are not in it.
  comparators.clear();
  if (use_adder) {
    for (std::size_t i = 0; i < vars.size(); ++i) add_term(vars[i], weights[i]);
  } else {
    digits_stale = true;
  }
}

void IncrementalBound::join(Counter& t, const std::vector<LINT>& vars) { hang(t, tree(t, vars, 0, vars.size())); }

void IncrementalBound::join_counted(Counter& t, const std::vector<LINT>& counted) {
  Node leaf;
  leaf.size = counted.size();
  leaf.out = counted;
  t.nodes.push_back(leaf);
  hang(t, static_cast<int32_t>(t.nodes.size() - 1));
}

void IncrementalBound::hang(Counter& t, int32_t id) {
  if (t.root < 0) {
    t.root = id;
    return;
  }
  Node joined;
  joined.left = t.root;
  joined.right = id;
  joined.size = t.nodes[t.root].size + t.nodes[id].size;
  t.nodes.push_back(joined);
  t.root = static_cast<int32_t>(t.nodes.size() - 1);
}

int32_t IncrementalBound::tree(Counter& t, const std::vector<LINT>& vars, std::size_t from,
                               std::size_t to) {
  assert(from < to);
  Node n;
  if (to - from == 1) {
    n.out.push_back(vars[from]);
  } else {
    std::size_t mid = from + (to - from) / 2;
    n.left = tree(t, vars, from, mid);
    n.right = tree(t, vars, mid, to);
    n.size = to - from;
  }
  t.nodes.push_back(n);
  return static_cast<int32_t>(t.nodes.size() - 1);
}

// Builds the node's outputs 1 .. want (and its children's first): for every pair of
// counts i, j of its children, "i on the left and j on the right" implies output i + j.
// The pairs built before are skipped, so a node extended twice has each clause once.
void IncrementalBound::extend(Counter& t, int32_t id, uint64_t want) {
  if (t.nodes[id].left < 0) return;
  want = std::min({want, t.nodes[id].size, t.nodes[id].cap});
  if (want <= t.nodes[id].out.size()) return;
  extend(t, t.nodes[id].left, want);
  extend(t, t.nodes[id].right, want);
  Node& n = t.nodes[id];
  const std::vector<LINT>& l = t.nodes[n.left].out;
  const std::vector<LINT>& r = t.nodes[n.right].out;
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
      emit(clause);
    }
  }
  n.built_left = l.size();
  n.built_right = r.size();
}

namespace {

// The clauses of a totalizer over m inputs built to output w (at most).
uint64_t counter_clauses(uint64_t m, uint64_t w) {
  if (m <= 1) return 0;
  const uint64_t a = m / 2, b = m - a;
  return counter_clauses(a, w) + counter_clauses(b, w) + (std::min(a, w) + 1) * (std::min(b, w) + 1) - 1;
}

int top_bit(LINT w) { return 63 - __builtin_clzll(static_cast<unsigned long long>(w)); }

}  // namespace

bool IncrementalBound::take_slots(const std::vector<LINT>& vars, const std::vector<LINT>& weights) {
  if (selector == 0 || sealed || slots.size() - free_slot < vars.size()) return false;
  const int top = static_cast<int>(tare.size());
  for (LINT w : weights)
    if (top_bit(w) > top) return false;
  std::vector<LINT> clause;
  for (std::size_t i = 0; i < vars.size(); ++i) {
    const std::vector<LINT>& slot = slots[free_slot++];
    for (int b = 0; b <= top; ++b) {
      if (!((static_cast<uint64_t>(weights[i]) >> b) & 1)) continue;
      clause.assign({-vars[i], slot[static_cast<std::size_t>(b)]});
      emit(clause);
    }
  }
  return true;
}

// Digit b needs its counts exact up to want[b]: the top one up to floor(ceiling / 2^top)
// + 1, each lower one twice as far as the one above it (its carries). The carries into
// digit b are cut at want[b]: with that many true, the count there is reached anyway.
// The ceiling is lowered to the weight that the variables and the slots can reach.
// No more of digit b's own inputs are true under any bound up to the ceiling than the
// lightest weights with bit b that fit under it (a slot counted as 2^b), with the tare:
// own_cap[b] outputs of the own inputs' count, the last one "too many" (the bound
// literals exclude it), and digit b's count never passes that plus the carries of the
// most digit b - 1 can have. own_cap[b] is 0 where the own count needs no cut.
uint64_t IncrementalBound::plan_digits(int top, std::size_t spare, std::vector<uint64_t>& inputs_at,
                                       std::vector<uint64_t>& want,
                                       std::vector<uint64_t>& own_cap) const {
  const uint64_t slot_weight = (uint64_t(1) << (top + 1)) - 1;
  LINT reachable = std::numeric_limits<LINT>::max(), slack = 0;
  if (!__builtin_mul_overflow(static_cast<LINT>(spare), static_cast<LINT>(slot_weight), &slack) &&
      __builtin_add_overflow(total_weight, slack, &reachable))
    reachable = std::numeric_limits<LINT>::max();
  const uint64_t cap = static_cast<uint64_t>(std::min(ceiling, reachable));
  std::vector<uint64_t> sorted;
  for (LINT w : wweights) sorted.push_back(static_cast<uint64_t>(w));
  std::sort(sorted.begin(), sorted.end());
  uint64_t carried = 0, most = 0;  // most: the largest count digit b - 1 can have
  std::vector<uint64_t> own(inputs_at.size()), most_at(inputs_at.size());
  for (int b = 0; b <= top; ++b) {
    const uint64_t tare_in = b < top ? 1 : 0, bit = uint64_t(1) << b;
    uint64_t m = tare_in + spare;
    for (uint64_t w : sorted) m += (w >> b) & 1;
    own[b] = m;
    inputs_at[b] = m + carried;
    carried = inputs_at[b] / 2;
    // The most own inputs true within the cap: slots first (2^b each), then the weights.
    uint64_t fit = 0, used = 0;
    for (std::size_t i = 0; i < spare && used + bit <= cap; ++i, ++fit) used += bit;
    for (uint64_t w : sorted) {
      if (!((w >> b) & 1)) continue;
      if (used + w > cap) break;
      used += w;
      ++fit;
    }
    const uint64_t own_most = fit + tare_in;
    own_cap[b] = own_most < m ? own_most + 1 : 0;
    most = std::min(inputs_at[b], own_most + most / 2);
    most_at[b] = most;
  }
  const uint64_t reach = cap >> top;
  want[top] = std::min({inputs_at[top], reach + 1, most_at[top]});
  for (int b = top; b-- > 0;)
    want[b] = std::min({inputs_at[b], want[b + 1] > (uint64_t(1) << 62) ? want[b + 1] : 2 * want[b + 1],
                        most_at[b]});
  uint64_t estimate = 0;
  for (int b = 0; b <= top; ++b) {
    const uint64_t w = want[b], m = own[b], c = std::min(inputs_at[b] - m, w);
    const uint64_t wo = own_cap[b] == 0 ? w : std::min(w, own_cap[b]);
    estimate += counter_clauses(m, wo);
    if (m > 0 && c > 0) estimate += (std::min(m, wo) + 1) * (c + 1) - 1;
  }
  return estimate;
}

void IncrementalBound::build_digits() {
  digits_stale = false;
  ++builds;
  if (selector != 0) {
    // The old counters miss the new variables: one unit switches all their clauses off.
    std::vector<LINT> off{-selector};
    selector = 0;
    sink(off);
    if (retire) retire(current_generation);
    ++current_generation;
  }
  LINT heaviest = 0;
  for (LINT w : wweights) heaviest = std::max(heaviest, w);
  const int top = top_bit(heaviest);
  // Slots, one per spare_share variables (min_spare at least), unless none will join;
  // where they would make the counters too large, none. A slot takes weights below
  // 2^(top + 1): heavier ones need a counter for a new digit anyway.
  std::size_t spare = sealed ? 0 : std::max(min_spare, spare_share == 0 ? 0 : wvars.size() / spare_share);
  std::vector<uint64_t> inputs_at(static_cast<std::size_t>(top) + 1), want(inputs_at.size()),
      own_cap(inputs_at.size());
  uint64_t estimate = plan_digits(top, spare, inputs_at, want, own_cap);
  if (estimate >= digit_clause_limit && spare > 0)
    estimate = plan_digits(top, spare = 0, inputs_at, want, own_cap);
  if (estimate >= digit_clause_limit) {
    use_adder = true;
    for (std::size_t i = 0; i < wvars.size(); ++i) add_term(wvars[i], wweights[i]);
    return;
  }
  selector = fresh();
  digits.assign(static_cast<std::size_t>(top) + 1, Counter());
  tare.assign(static_cast<std::size_t>(top), 0);
  slots.assign(spare, std::vector<LINT>(static_cast<std::size_t>(top) + 1, 0));
  free_slot = 0;
  overflow.assign(static_cast<std::size_t>(top) + 1, 0);
  std::vector<LINT> carries, inputs;
  for (int b = 0; b <= top; ++b) {
    inputs.clear();
    for (std::size_t i = 0; i < wvars.size(); ++i)
      if ((static_cast<uint64_t>(wweights[i]) >> b) & 1) inputs.push_back(wvars[i]);
    for (std::vector<LINT>& slot : slots) inputs.push_back(slot[static_cast<std::size_t>(b)] = fresh());
    if (b < top) inputs.push_back(tare[b] = fresh());
    if (carries.size() > want[b]) carries.resize(want[b]);
    Counter& d = digits[b];
    if (!inputs.empty()) {
      join(d, inputs);
      if (own_cap[b] != 0) {
        d.nodes[d.root].cap = own_cap[b];
        extend(d, d.root, own_cap[b]);
        overflow[b] = d.nodes[d.root].out[own_cap[b] - 1];
      }
    }
    // The carries count already: they join as one node, merged with the digit's own count.
    if (!carries.empty()) join_counted(d, carries);
    carries.clear();
    if (d.root < 0) continue;
    d.outputs = want[b];
    extend(d, d.root, d.outputs);
    const std::vector<LINT>& out = d.nodes[d.root].out;
    for (std::size_t j = 1; j < out.size(); j += 2) carries.push_back(out[j]);
  }
}

bool IncrementalBound::seal() {
  if (sealed) return false;
  sealed = true;
  if (!weighted || use_adder || slots.empty()) return false;
  comparators.clear();
  digits_stale = true;
  return true;
}

bool IncrementalBound::set_ceiling(LINT c) {
  if (!weighted || use_adder || c == ceiling) return false;
  ceiling = c;
  comparators.clear();
  digits_stale = !wvars.empty();
  return true;
}

LINT IncrementalBound::digits_at_most(LINT k) {
  auto found = comparators.find(k);
  if (found != comparators.end()) return found->second;
  const int top = static_cast<int>(tare.size());
  const uint64_t low = (uint64_t(1) << top) - 1;
  const uint64_t q = static_cast<uint64_t>(k) >> top;
  const uint64_t t = low - (static_cast<uint64_t>(k) & low);
  const Counter& d = digits[static_cast<std::size_t>(top)];
  // The top count cannot pass q: the sum is at most k whatever the variables are, unless
  // some digit has too many own inputs true.
  bool overflows = false;
  for (LINT o : overflow) overflows = overflows || o != 0;
  if (q >= size(d) && !overflows) return 0;
  // sum <= k exactly when sum + t <= (q + 1) 2^top - 1, that is when the top count,
  // floor((sum + t) / 2^top), is at most q. The top count has outputs as far as it can go
  // while no digit has too many own inputs true: past them only the overflows count.
  const LINT l = fresh();
  sink({-l, selector});
  if (q < d.nodes[d.root].out.size()) sink({-l, -d.nodes[d.root].out[q]});
  for (int b = 0; b < top; ++b) sink({-l, ((t >> b) & 1) ? tare[b] : -tare[b]});
  for (LINT o : overflow)
    if (o != 0) sink({-l, -o});
  comparators[k] = l;
  return l;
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
    if (want > unit.outputs) {
      unit.outputs = want;
      extend(unit, unit.root, unit.outputs);
    }
    return -unit.nodes[unit.root].out[static_cast<std::size_t>(k)];
  }
  if (!use_adder && k > ceiling) set_ceiling(k);
  if (!use_adder && digits_stale) build_digits();
  return use_adder ? adder_at_most(k) : digits_at_most(k);
}

LINT IncrementalBound::adder_at_most(LINT k) {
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
  if (__builtin_add_overflow(sum, x, &sum)) sum = std::numeric_limits<uint64_t>::max();
  const uint64_t tracked = std::min(sum, cap);
  if (tracked >= max_bits) {
    exact = false;
    bits = std::vector<uint64_t>();
    return;
  }
  // Every bit of the words kept is exact: a sum's part without x is a smaller sum.
  const uint64_t words = tracked / 64 + 1;
  if (bits.size() < words) bits.resize(words, 0);
  if (x / 64 >= bits.size()) return;
  const uint64_t q = x / 64, r = x % 64;
  // bits |= bits << x, from the top word down so every read sees the old value.
  for (uint64_t i = bits.size(); i-- > q;) {
    uint64_t shifted = bits[i - q] << r;
    if (r != 0 && i > q) shifted |= bits[i - q - 1] >> (64 - r);
    bits[i] |= shifted;
  }
}

LINT SubsetSums::next_above(LINT a) const {
  if (!exact) return a + 1;
  uint64_t k = a < 0 ? 0 : static_cast<uint64_t>(a) + 1;
  const uint64_t end = bits.size() * 64;  // sums below end are all known
  if (k > sum) return static_cast<LINT>(std::max(sum + 1, k));
  if (k < end) {
    // Word by word: the first set bit at or after k.
    uint64_t w = k / 64;
    uint64_t word = bits[w] & (~uint64_t(0) << (k % 64));
    while (word == 0 && ++w < bits.size()) word = bits[w];
    if (word != 0) return static_cast<LINT>(w * 64 + static_cast<uint64_t>(__builtin_ctzll(word)));
  }
  if (end > sum) return static_cast<LINT>(sum + 1);
  return static_cast<LINT>(std::max(k, end));
}
