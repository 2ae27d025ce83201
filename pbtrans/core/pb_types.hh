// The pseudo-Boolean translator's own vocabulary: coefficients (Int), literals (Lit),
// three-valued truth (lbool), the growable array vec, Pair, a hash map, the deterministic
// sort and the block allocator that holds the stored constraints. These types live in
// namespace pbt and never mix with MiniSat's or with the 64-bit literals of the clause store.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

namespace pbt {

// Ends the run when the translator cannot get memory: the clauses it would produce would
// be silently incomplete otherwise.
[[noreturn]] void out_of_memory();

inline void* xrealloc(void* p, size_t bytes) {
  void* q = realloc(p, bytes == 0 ? 1 : bytes);
  if (q == nullptr) out_of_memory();
  return q;
}
inline void* xmalloc(size_t bytes) { return xrealloc(nullptr, bytes); }
inline void xfree(void* p) {
  if (p != nullptr) free(p);
}

//=================================================================================================
// Coefficients and bounds.

typedef int64_t Int;
const Int Int_MIN = INT64_MIN + 1;  // minus infinity
const Int Int_MAX = INT64_MAX;      // plus infinity
const Int Int_UNDEF = INT64_MIN;    // declared, not yet assigned

struct Exception_IntOverflow {
  char* where;
};

// Narrows to 32 bits; out of range throws (nothing catches it).
int toint(Int x);

// Text form: "-oo", "+oo" or the decimal digits. Newly allocated; the caller frees it.
char* toString(Int x);

//=================================================================================================
// Variables, literals, truth values.

typedef int Var;
const Var var_Undef = -1;

class Lit {
  int x;

public:
  Lit() : x(2 * var_Undef) {}
  explicit Lit(Var v, bool negated = false) : x(2 * v + (int)negated) {}
  static Lit fromInt(int code) {
    Lit p;
    p.x = code;
    return p;
  }
  friend int toInt(Lit p) { return p.x; }
  friend Var var(Lit p) { return p.x >> 1; }
  friend bool sign(Lit p) { return p.x & 1; }
  friend Lit operator~(Lit p) { return fromInt(p.x ^ 1); }
  friend bool operator==(Lit a, Lit b) { return a.x == b.x; }
  friend bool operator!=(Lit a, Lit b) { return a.x != b.x; }
  friend bool operator<(Lit a, Lit b) { return a.x < b.x; }
};
inline int toInt(Lit p);
inline Var var(Lit p);
inline bool sign(Lit p);
const Lit lit_Undef = Lit::fromInt(-2);
const Lit lit_Error = Lit::fromInt(-1);

class lbool {
  int value;

public:
  constexpr lbool() : value(0) {}
  constexpr explicit lbool(int v) : value(v) {}
  explicit lbool(bool b) : value(b ? 1 : -1) {}
  constexpr int toInt() const { return value; }
  // l_Error has no negative in 32 bits: it stays l_Error, so a literal of an eliminated
  // variable reads l_Error in either sign.
  lbool operator-() const { return value == INT32_MIN ? *this : lbool(-value); }
  bool operator==(lbool o) const { return value == o.value; }
  bool operator!=(lbool o) const { return value != o.value; }
};
constexpr lbool l_True(1);
constexpr lbool l_False(-1);
constexpr lbool l_Undef(0);
constexpr lbool l_Error(INT32_MIN);

// Value of a literal under a variable's value.
inline lbool litValue(lbool var_value, Lit p) { return sign(p) ? -var_value : var_value; }

//=================================================================================================
// vec: raw, realloc-grown array. Elements are moved by plain copying and never constructed
// or destroyed one by one, so only trivially copyable element types (and vec itself, whose
// clearing releases inner vectors explicitly) are stored.

template <class T>
class vec {
  T* data = nullptr;
  int sz = 0;
  int cap = 0;

  static int nextCap(int cap, int min) {
    if (cap >= min) return cap;
    if (min < 0) out_of_memory();  // a size beyond the 32-bit count wrapped around
    if (cap == 0) return min > 2 ? min : 2;
    int64_t c = cap;
    while (c < min) c = (c * 3 + 1) >> 1;
    return c > INT32_MAX ? INT32_MAX : (int)c;
  }

public:
  vec() {}
  explicit vec(int size) { growTo(size); }
  vec(int size, const T& pad) { growTo(size, pad); }
  ~vec() { clear(true); }
  vec(const vec&) = delete;
  vec& operator=(const vec&) = delete;

  int size() const { return sz; }
  int capacity() const { return cap; }
  bool allocated() const { return data != nullptr; }
  T& operator[](int i) { return data[i]; }
  const T& operator[](int i) const { return data[i]; }
  T& last() { return data[sz - 1]; }
  const T& last() const { return data[sz - 1]; }
  T* begin() { return data; }
  T* end() { return data + sz; }
  const T* begin() const { return data; }
  const T* end() const { return data + sz; }
  operator T*() { return data; }
  operator const T*() const { return data; }

  void grow(int min) {
    int c = nextCap(cap, min);
    if (c == cap) return;
    data = (T*)xrealloc(data, sizeof(T) * (size_t)c);
    cap = c;
  }
  void push(const T& elem) {
    if (sz == cap) {
      T copy = elem;  // elem may live in this buffer
      grow(sz + 1);
      new (&data[sz++]) T(copy);
    } else {
      new (&data[sz++]) T(elem);
    }
  }
  void push() {
    grow(sz + 1);
    new (&data[sz++]) T();
  }
  void pop() { sz--; }
  void shrink(int n) { sz -= n; }
  void growTo(int n, const T& pad) {
    if (sz >= n) return;
    grow(n);
    for (int i = sz; i < n; i++) new (&data[i]) T(pad);
    sz = n;
  }
  void growTo(int n) {
    if (sz >= n) return;
    grow(n);
    for (int i = sz; i < n; i++) new (&data[i]) T();
    sz = n;
  }
  void clear(bool dealloc = false);
  void copyTo(vec<T>& dst) const {
    dst.clear();
    dst.growTo(sz);
    for (int i = 0; i < sz; i++) dst[i] = data[i];
  }
};

template <class T>
struct vec_release {
  static void inner(T*, int) {}
};
template <class T>
struct vec_release<vec<T>> {
  static void inner(vec<T>* d, int n) {
    for (int i = 0; i < n; i++) d[i].clear(true);
  }
};

template <class T>
void vec<T>::clear(bool dealloc) {
  if (data == nullptr) return;
  vec_release<T>::inner(data, sz);
  sz = 0;
  if (dealloc) {
    free(data);
    data = nullptr;
    cap = 0;
  }
}

//=================================================================================================
// Pair and sort.

template <class A, class B>
struct Pair {
  A first;
  B second;
  Pair() {}
  Pair(const A& a, const B& b) : first(a), second(b) {}
  bool operator==(const Pair& o) const { return first == o.first && second == o.second; }
  bool operator<(const Pair& o) const {
    return first < o.first || (!(o.first < first) && second < o.second);
  }
};
template <class A, class B>
inline Pair<A, B> Pair_new(const A& a, const B& b) {
  return Pair<A, B>(a, b);
}

template <class T>
struct LessThan_default {
  bool operator()(const T& a, const T& b) const { return a < b; }
};

const double sort_seed_default = 91648253.0;

inline double drand(double& seed) {
  seed *= 1389796;
  int q = (int)(seed / 2147483647);
  seed -= (double)q * 2147483647;
  return seed / 2147483647;
}

// In-place ascending sort whose pivots come from `seed`, so equal runs repeat exactly.
template <class T, class LessThan>
void sort(T* array, int n, LessThan lt, double& seed) {
  if (n < 16) {
    for (int i = 0; i < n - 1; i++) {
      int best = i;
      for (int j = i + 1; j < n; j++)
        if (lt(array[j], array[best])) best = j;
      T tmp = array[i];
      array[i] = array[best];
      array[best] = tmp;
    }
    return;
  }
  T pivot = array[(int)(drand(seed) * n)];
  int i = -1, j = n;
  for (;;) {
    do i++;
    while (lt(array[i], pivot));
    do j--;
    while (lt(pivot, array[j]));
    if (i >= j) break;
    T tmp = array[i];
    array[i] = array[j];
    array[j] = tmp;
  }
  sort(array, i, lt, seed);
  sort(&array[i], n - i, lt, seed);
}
template <class T, class LessThan>
void sort(vec<T>& v, LessThan lt) {
  double seed = sort_seed_default;
  sort(v.begin(), v.size(), lt, seed);
}
template <class T>
void sort(vec<T>& v) {
  sort(v, LessThan_default<T>());
}

// Sorts ascending and keeps the first of each run of equal elements. For plain values
// (literals, integers) every correct sort gives this one order, so the standard sort serves.
template <class T>
void sortUnique(vec<T>& v) {
  std::sort(v.begin(), v.end());
  int j = 0;
  for (int i = 0; i < v.size(); i++)
    if (j == 0 || v[i] != v[j - 1]) v[j++] = v[i];
  v.shrink(v.size() - j);
}

// Whether a clause after sortUnique holds a literal and its negation (they sit side by side).
inline bool tautology(const vec<Lit>& sorted) {
  for (int i = 1; i < sorted.size(); i++)
    if (sorted[i] == ~sorted[i - 1]) return true;
  return false;
}

//=================================================================================================
// Map: look-up table from a key to a datum. No caller depends on its iteration order, so
// a standard hash map with the translator's hash functions does the work.

template <class K>
struct Hash_default {
  size_t operator()(const K& k) const { return (uint32_t)k; }
};

template <class K, class D, class H = Hash_default<K>>
class Map {
  struct Eq {
    bool operator()(const K& a, const K& b) const { return a == b; }
  };
  std::unordered_map<K, D, H, Eq> table;

public:
  bool peek(const K& key, D& out) const {
    auto it = table.find(key);
    if (it == table.end()) return false;
    out = it->second;
    return true;
  }
  void set(const K& key, const D& datum) { table[key] = datum; }
  void remove(const K& key) { table.erase(key); }
  int size() const { return (int)table.size(); }
};

//=================================================================================================
// StackAlloc: hands out 8-byte slots from 10000-slot blocks and frees them all at once.
// Requests above 1000 slots get a block of their own, so a big record never wastes the
// rest of a shared block.

class StackAlloc {
  static const int block_slots = 10000;
  static const int own_block_limit = 1000;
  char** block;
  StackAlloc* previous;
  int used;

  StackAlloc(char** b, StackAlloc* prev, int u) : block(b), previous(prev), used(u) {}
  char** allocHelper(int n);

public:
  StackAlloc() : block((char**)xmalloc(sizeof(char*) * block_slots)), previous(nullptr), used(0) {}
  ~StackAlloc() { freeAll(); xfree(block); }
  StackAlloc(const StackAlloc&) = delete;
  StackAlloc& operator=(const StackAlloc&) = delete;

  char** alloc(int n) {
    if (used + n <= block_slots) {
      char** p = block + used;
      used += n;
      return p;
    }
    return allocHelper(n);
  }
  // Releases every earlier block (this node's own block stays).
  void freeAll();
  // Releases everything and starts over with one fresh empty block.
  void clear();
  int usedSlots() const { return used; }
  const char* const* currentBlock() const { return block; }
};

//=================================================================================================
// Text helpers. Progress output of the translator goes to standard error: standard output
// carries the solver's solution protocol.

char* vnsprintf(const char* format, va_list args);
char* nsprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void splitString(const char* text, const char* seps, vec<char*>& out);
void reportf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace pbt
