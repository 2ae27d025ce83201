// Boolean circuits of the translator: a Formula is a 32-bit handle to an atom, a constant
// or a node of the process-wide, hash-consed node table FEnv, with its sign in bit 3.
// Equal sub-circuits are one node for the whole run; marks let a conversion that is
// abandoned take its nodes back.
#pragma once

#include <unordered_map>

#include "pbtrans/core/pb_types.hh"

namespace pbt {

// Bit 2 set: node (index = value >> 4). Bit 2 clear: atom of literal value >> 3.
// Bit 3: the sign.
class Formula {
  int x;

public:
  Formula() : x(-32) {}
  static Formula fromInt(int code) {
    Formula f;
    f.x = code;
    return f;
  }
  explicit Formula(Lit p) : x(toInt(p) << 3) {}
  friend int toInt(Formula f) { return f.x; }
  friend Formula operator~(Formula f) { return fromInt(f.x ^ 8); }
  friend bool sign(Formula f) { return f.x & 8; }
  friend Formula operator^(Formula f, bool s) { return fromInt(f.x ^ (s ? 8 : 0)); }
  friend bool operator==(Formula a, Formula b) { return a.x == b.x; }
  friend bool operator!=(Formula a, Formula b) { return a.x != b.x; }
  friend bool operator<(Formula a, Formula b) { return a.x < b.x; }
  friend bool operator>(Formula a, Formula b) { return a.x > b.x; }
};

inline int toInt(Formula f);
inline bool sign(Formula f);
const Formula _1_ = Formula::fromInt(-16);
const Formula _0_ = Formula::fromInt(-8);
const Formula _undef_ = Formula::fromInt(-32);
const Formula _error_ = Formula::fromInt(-24);

inline Formula unsign(Formula f) { return Formula::fromInt(toInt(f) & ~8); }
inline bool isAtom(Formula f) { return (toInt(f) & 4) == 0; }
inline bool isNode(Formula f) { return (toInt(f) & 4) != 0; }
inline int nodeIndex(Formula f) { return toInt(f) >> 4; }
inline Lit lit(Formula f) { return Lit::fromInt(toInt(f) >> 3); }
inline bool isConst(Formula f) { return isAtom(f) && var(lit(f)) == -1; }

namespace FEnv {

struct NodeData {
  int d0, d1, d2;
  bool operator==(const NodeData& o) const { return d0 == o.d0 && d1 == o.d1 && d2 == o.d2; }
};

// Node handles are small integers that grow together; the words are mixed so that the
// table's chains stay short.
struct NodeHash {
  size_t operator()(const NodeData& n) const {
    uint64_t h = (uint64_t)(uint32_t)n.d0 * 0x9E3779B97F4A7C15ULL;
    h = (h ^ (uint32_t)n.d1) * 0xBF58476D1CE4E5B9ULL;
    h = (h ^ (uint32_t)n.d2) * 0x94D049BB133111EBULL;
    return (size_t)(h ^ (h >> 31));
  }
};

extern vec<NodeData> nodes;

// The hash-consing table: the index of the node entered for each node content. A
// translation makes millions of nodes, each looked up before it is made and looked up again
// when an abandoned translation takes it back; open addressing over the node indices keeps
// that to one probe of a flat array, mostly, where a chained table allocates per entry and
// follows pointers. Slots hold the index with the hash beside it, so probes that miss do not
// read the node table. Linear probing, at most half full, removal by backward shift.
class NodeTable {
  struct Slot {
    uint32_t hash;
    int index;  // -1: empty
  };
  vec<Slot> slots;  // a power of two in size
  int count = 0;

  static uint32_t hashOf(const NodeData& d) { return (uint32_t)(NodeHash()(d) >> 16); }
  void grow();

public:
  bool peek(const NodeData& data, int& index) const;
  // Enters nodes[index], whose content is not in the table.
  void set(const NodeData& data, int index);
  void remove(const NodeData& data);
  int size() const { return count; }
};

extern NodeTable uniqueness_table;
extern vec<int> stack;

Formula new_helper(NodeData data, bool sign);
Formula newS_helper(NodeData data, bool sign);

inline int nodeCount() { return nodes.size(); }
void push_mark();
int nodes_since_mark();
void pop_to_mark();
void drop_mark();

// Node kinds, read from the tag bits of d0 and d1.
enum NodeType { ft_And, ft_Equiv, ft_ITE, ft_FA_sum, ft_FA_carry };
NodeType type(Formula f);
inline const NodeData& data(Formula f) { return nodes[nodeIndex(f)]; }
// Operands with the tag bits cleared.
inline Formula op0(Formula f) { return Formula::fromInt(data(f).d0 & ~3); }
inline Formula op1(Formula f) { return Formula::fromInt(data(f).d1 & ~3); }
inline Formula op2(Formula f) { return Formula::fromInt(data(f).d2); }

// Formula-keyed table, `base` being the node count when it was made. Keys at or above the
// base (nodes of the conversion at hand) are dense and live in a vector that grows with
// the default; keys below it are the few old nodes a conversion shares with earlier ones,
// spread over the whole table, so they live in a hash map: a vector there would cost
// the size of the table for every conversion.
template <class T>
class CompMap {
  vec<T> above;
  std::unordered_map<int, T> below;
  int base;
  T def;

public:
  explicit CompMap(T default_value, int base_key = nodeCount()) : base(base_key), def(default_value) {}
  T at(int key) const {
    if (key >= base) {
      int i = key - base;
      return i < above.size() ? above[i] : def;
    }
    auto it = below.find(key);
    return it == below.end() ? def : it->second;
  }
  void set(int key, T value) {
    if (key >= base) {
      int i = key - base;
      above.growTo(i + 1, def);
      above[i] = value;
    } else {
      below[key] = value;
    }
  }
};

// Atom-keyed table, indexed by variable + 2.
template <class T>
class AtomMap {
  vec<T> table;
  T def;

public:
  explicit AtomMap(T default_value) : def(default_value) {}
  T at(Var v) const { return v + 2 < table.size() ? table[v + 2] : def; }
  void set(Var v, T value) {
    table.growTo(v + 3, def);
    table[v + 2] = value;
  }
};

// Atoms by variable, nodes by index; the sign is ignored.
template <class T>
class FullMap {
  AtomMap<T> atoms;
  CompMap<T> comps;

public:
  explicit FullMap(T default_value, int base_key = nodeCount()) : atoms(default_value), comps(default_value, base_key) {}
  T at(Formula f) const { return isAtom(f) ? atoms.at(var(lit(f))) : comps.at(nodeIndex(f)); }
  void set(Formula f, T value) {
    if (isAtom(f))
      atoms.set(var(lit(f)), value);
    else
      comps.set(nodeIndex(f), value);
  }
};

}  // namespace FEnv

Formula And(Formula a, Formula b);
Formula Or(Formula a, Formula b);
Formula ITE(Formula c, Formula t, Formula f);

// Value of f when variable v has atom_values.at(v) (non-zero = true).
bool eval(Formula f, const FEnv::AtomMap<char>& atom_values);
bool eval(Formula f, const FEnv::AtomMap<char>& atom_values, FEnv::CompMap<char>& memo);

}  // namespace pbt
