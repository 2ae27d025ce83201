/*
 * Builds, shares and evaluates circuit nodes. And, Or and ITE fold trivial cases and order their
 * operands, then newS_helper searches the hash table and appends a node only on a miss. The table
 * stores indices and compares contents through the node vector, so an entry has to be removed
 * before its node is popped. A conversion calls push_mark first, pop_to_mark to discard its nodes,
 * and drop_mark at the end in either case.
 */
#include "pbtrans/pb_formula.hh"

namespace pbt {

namespace FEnv {

vec<NodeData> nodes;
NodeTable uniqueness_table;
// Node counts at the open marks, innermost last.
vec<int> stack;

// On a miss index is left untouched. The loop needs no bound because set keeps at least half of
// the slots empty.
bool NodeTable::peek(const NodeData& data, int& index) const {
  if (count == 0) return false;
  uint32_t h = hashOf(data);
  int mask = slots.size() - 1;
  for (int i = (int)(h & (uint32_t)mask);; i = (i + 1) & mask) {
    const Slot& s = slots[i];
    if (s.index < 0) return false;
    if (s.hash == h && nodes[s.index] == data) {
      index = s.index;
      return true;
    }
  }
}

void NodeTable::grow() {
  vec<Slot> old;
  slots.copyTo(old);
  int capacity = old.size() == 0 ? 1024 : 2 * old.size();
  slots.clear(true);
  slots.growTo(capacity, Slot{0, -1});
  int mask = capacity - 1;
  for (int k = 0; k < old.size(); k++) {
    if (old[k].index < 0) continue;
    int i = (int)(old[k].hash & (uint32_t)mask);
    while (slots[i].index >= 0) i = (i + 1) & mask;
    slots[i] = old[k];
  }
}

void NodeTable::set(const NodeData& data, int index) {
  // Growing first also covers the empty table, which has no slot to probe: 2 * 1 > 0 gives 1024
  // slots. The 513th entry then doubles it, since 2 * 513 > 1024.
  if (2 * (count + 1) > slots.size()) grow();
  uint32_t h = hashOf(data);
  int mask = slots.size() - 1;
  int i = (int)(h & (uint32_t)mask);
  while (slots[i].index >= 0) i = (i + 1) & mask;
  slots[i] = Slot{h, index};
  count++;
}

void NodeTable::remove(const NodeData& data) {
  if (count == 0) return;
  uint32_t h = hashOf(data);
  int mask = slots.size() - 1;
  int i = (int)(h & (uint32_t)mask);
  for (;; i = (i + 1) & mask) {
    if (slots[i].index < 0) return;
    if (slots[i].hash == h && nodes[slots[i].index] == data) break;
  }
  // Later entries of the same run move back over the hole unless their home slot lies
  // after it, so every entry stays reachable from its home without a gap.
  for (int j = (i + 1) & mask;; j = (j + 1) & mask) {
    if (slots[j].index < 0) break;
    int home = (int)(slots[j].hash & (uint32_t)mask);
    // Both distances wrap around. With 8 slots, the hole at 6 and an entry at 0, home 7 compares 1
    // with 2 and the entry stays; home 6 compares 2 with 2 and it moves.
    if (((j - home) & mask) >= ((j - i) & mask)) {
      slots[i] = slots[j];
      i = j;
    }
  }
  slots[i].index = -1;
  count--;
}

// Index 5 becomes 84, or 92 when negated. The low two bits stay zero, which leaves them free for
// the tags in d0 and d1.
static Formula handle(int idx, bool sign) { return Formula::fromInt((idx << 4) + 4 + (sign ? 8 : 0)); }

Formula new_helper(NodeData data, bool sign) {
  nodes.push(data);
  return handle(nodes.size() - 1, sign);
}

// The sign goes only into the handle, so a function and its negation share one node.
Formula newS_helper(NodeData data, bool sign) {
  int idx;
  if (!uniqueness_table.peek(data, idx)) {
    nodes.push(data);
    idx = nodes.size() - 1;
    uniqueness_table.set(data, idx);
  }
  return handle(idx, sign);
}

void push_mark() { stack.push(nodes.size()); }

int nodes_since_mark() { return stack.size() == 0 ? nodes.size() : nodes.size() - stack.last(); }

// The mark stays on the stack for drop_mark. Handles to popped nodes must not be used afterwards,
// as their indices are given out again.
void pop_to_mark() {
  int mark = stack.size() == 0 ? 0 : stack.last();
  while (nodes.size() > mark) {
    int idx = nodes.size() - 1;
    int found;
    // Only the hash-consed copy is entered; a node appended without look-up is not.
    if (uniqueness_table.peek(nodes.last(), found) && found == idx) uniqueness_table.remove(nodes.last());
    nodes.pop();
  }
}

void drop_mark() { stack.pop(); }

NodeType type(Formula f) {
  const NodeData& n = data(f);
  switch (n.d0 & 3) {
    case 1: return ft_ITE;
    case 2: return (n.d1 & 3) == 1 ? ft_FA_carry : ft_FA_sum;
    default: return (n.d1 & 3) == 1 ? ft_Equiv : ft_And;
  }
}

}  // namespace FEnv

Formula And(Formula a, Formula b) {
  if (a == _0_ || b == _0_) return _0_;
  if (a == _1_) return b;
  if (b == _1_) return a;
  if (a == b) return a;
  if (a == ~b) return _0_;
  if (b < a) {
    Formula t = a;
    a = b;
    b = t;
  }
  return FEnv::newS_helper(FEnv::NodeData{0, toInt(a), toInt(b)}, false);
}

Formula Or(Formula a, Formula b) { return ~And(~a, ~b); }

Formula ITE(Formula c, Formula t, Formula f) {
  if (c == _0_) return f;
  if (c == _1_) return t;
  if (t == f) return t;
  // Opposite branches make the result c xor f. The node built below holds the equivalence of the
  // unsigned operands, so its handle is negated exactly when the signs agree.
  if (t == ~f) {
    if (f == _0_) return c;
    if (f == _1_) return ~c;
    if (f == c) return _0_;
    if (t == c) return _1_;
    Formula lo = c < f ? c : f, hi = c < f ? f : c;
    bool same_sign = sign(c) == sign(f);
    return FEnv::newS_helper(FEnv::NodeData{0, toInt(unsign(lo)) | 1, toInt(unsign(hi))}, same_sign);
  }
  if (t == _0_ || t == ~c) return And(~c, f);
  if (t == _1_ || t == c) return Or(c, f);
  if (f == _0_ || f == c) return And(c, t);
  if (f == _1_ || f == ~c) return Or(~c, t);
  // ITE(c, t, f) equals ITE(~c, f, t), so the smaller branch takes the else place, with c negated
  // if that swaps them. Its sign is then moved from both branches to the handle.
  Formula m = t < f ? t : f;
  Formula larger = t < f ? f : t;
  bool s = sign(m);
  Formula cond = t < f ? ~c : c;
  return FEnv::newS_helper(FEnv::NodeData{toInt(cond) | 1, toInt(larger ^ s), toInt(unsign(m))}, s);
}

// The memo holds values of unsigned nodes, 255 meaning not computed, so f and ~f share an entry.
// It may be reused only with the same atom values.
bool eval(Formula f, const FEnv::AtomMap<char>& atom_values, FEnv::CompMap<char>& memo) {
  if (isAtom(f)) {
    if (isConst(f)) return f == _1_;
    return (atom_values.at(var(lit(f))) != 0) != sign(lit(f));
  }
  int idx = nodeIndex(f);
  char known = memo.at(idx);
  if (known != (char)255) return (known != 0) != sign(f);
  bool value;
  switch (FEnv::type(f)) {
    case FEnv::ft_ITE: {
      bool c = eval(FEnv::op0(f), atom_values, memo);
      bool t = eval(FEnv::op1(f), atom_values, memo);
      bool e = eval(FEnv::op2(f), atom_values, memo);
      value = c ? t : e;
      break;
    }
    case FEnv::ft_FA_carry:
    case FEnv::ft_FA_sum: {
      int a = eval(FEnv::op0(f), atom_values, memo);
      int b = eval(FEnv::op1(f), atom_values, memo);
      int c = eval(FEnv::op2(f), atom_values, memo);
      value = FEnv::type(f) == FEnv::ft_FA_carry ? a + b + c >= 2 : ((a ^ b ^ c) != 0);
      break;
    }
    case FEnv::ft_Equiv:
      value = eval(FEnv::op1(f), atom_values, memo) == eval(FEnv::op2(f), atom_values, memo);
      break;
    default: {
      bool a = eval(FEnv::op1(f), atom_values, memo);
      bool b = eval(FEnv::op2(f), atom_values, memo);
      value = a && b;
      break;
    }
  }
  memo.set(idx, value ? 1 : 0);
  return value != sign(f);
}

bool eval(Formula f, const FEnv::AtomMap<char>& atom_values) {
  FEnv::CompMap<char> memo((char)255);
  return eval(f, atom_values, memo);
}

}  // namespace pbt
