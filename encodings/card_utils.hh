// Shared pieces of the at-most encodings: the two trivial cases (k = 0 and k = n - 1),
// fresh-variable helpers, vector slicing for the sorting networks and a map from index
// pairs to auxiliary variables. All templates over the id allocator (anything with a
// top_id), the clause set and the literal vector; inputs are read, never changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "wrapper/literals.hh"

// Hash of an index pair: the product i * j as an unsigned value.
struct LIntPairHash {
  std::size_t operator()(const std::pair<LINT, LINT>& p) const {
    return static_cast<std::size_t>(static_cast<uint64_t>(p.first) * static_cast<uint64_t>(p.second));
  }
};

struct LIntPairEqual {
  bool operator()(const std::pair<LINT, LINT>& a, const std::pair<LINT, LINT>& b) const {
    return a.first == b.first && a.second == b.second;
  }
};

typedef std::unordered_map<std::pair<LINT, LINT>, LINT, LIntPairHash, LIntPairEqual> LIntPair2VarMap;

// A weight sum or place value of a weighted constraint beyond the signed 64-bit range:
// writes "ERROR! Too large constants encountered in constraint." on standard error and
// ends the run with exit code 1.
[[noreturn]] void encoding_overflow();

class CommonCard {
public:
  // At most 0: the unit clause (-l) for every literal, in order.
  template <class IDM, class CSet, class LVec>
  static void encode_atmost0(IDM& idm, CSet& cset, LVec& lits) {
    for (auto l : lits) cset.create_unit_clause(-static_cast<LINT>(l));
  }

  // The cases of "at most k of lits" that need no network: k >= n (nothing), n = k + 1,
  // k = 0, and a negative k (the empty clause). True when it encoded the constraint.
  template <class IDM, class CSet, class LVec>
  static bool encode_trivial(IDM& idm, CSet& cset, LVec& lits, LINT k) {
    LINT n = static_cast<LINT>(lits.size());
    if (k >= n) return true;
    if (n == k + 1) {
      encode_atmostNm1(idm, cset, lits);
      return true;
    }
    if (k == 0) {
      encode_atmost0(idm, cset, lits);
      return true;
    }
    if (k < 0) {  // no assignment has fewer than 0 true literals
      LitVector empty;
      cset.create_clause(empty);
      return true;
    }
    return false;
  }

  // At most n - 1: one clause of all negations (the empty clause for no literals).
  template <class IDM, class CSet, class LVec>
  static void encode_atmostNm1(IDM& idm, CSet& cset, LVec& lits) {
    LitVector cl;
    cl.reserve(lits.size());
    for (auto l : lits) cl.push_back(-static_cast<LINT>(l));
    cset.create_clause(cl);
  }
};

class CardUtils {
public:
  // A fresh variable: top_id + 1, which becomes the new top_id.
  template <class IDM>
  static LINT new_var(IDM& idm) {
    return static_cast<LINT>(++idm.top_id);
  }

  // The variable stored under key, or a fresh one stored there now.
  template <class IDM>
  static LINT mk_yvar(IDM& idm, LIntPair2VarMap& vmap, const std::pair<LINT, LINT>& key) {
    auto it = vmap.find(key);
    if (it != vmap.end()) return it->second;
    LINT v = new_var(idm);
    vmap.emplace(key, v);
    return v;
  }
  // Any other integer pair (the 32-bit form) is widened to the 64-bit key.
  template <class IDM, class A, class B>
  static LINT mk_yvar(IDM& idm, LIntPair2VarMap& vmap, const std::pair<A, B>& key) {
    return mk_yvar(idm, vmap, std::pair<LINT, LINT>(static_cast<LINT>(key.first), static_cast<LINT>(key.second)));
  }

  // Appends n fresh variables, in increasing order (n of any integer type; none when n <= 0).
  template <class IDM, class LVec, class N>
  static void create_vvect(IDM& idm, LVec& v, N n) {
    for (N i = 0; i < n; ++i) v.push_back(new_var(idm));
  }

  // dst = src[0], src[2], ... (|src| / 2 elements).
  template <class LVec>
  static void mk_odd_vect(LVec& dst, const LVec& src) {
    std::size_t h = src.size() / 2;
    dst.resize(h);
    for (std::size_t i = 0; i < h; ++i) dst[i] = src[2 * i];
  }

  // dst = src[1], src[3], ... (|src| / 2 elements).
  template <class LVec>
  static void mk_even_vect(LVec& dst, const LVec& src) {
    std::size_t h = src.size() / 2;
    dst.resize(h);
    for (std::size_t i = 0; i < h; ++i) dst[i] = src[2 * i + 1];
  }

  // dst = the |src| / 2 elements of src from position offset.
  template <class LVec, class N>
  static void mk_half_vect(LVec& dst, const LVec& src, N offset) {
    mk_ksize_vect(dst, src, static_cast<uint64_t>(src.size() / 2), static_cast<uint64_t>(offset));
  }

  // dst = the k elements of src from position offset.
  template <class LVec, class K, class N>
  static void mk_ksize_vect(LVec& dst, const LVec& src, K k, N offset) {
    std::size_t kk = static_cast<std::size_t>(k), off = static_cast<std::size_t>(offset);
    dst.resize(kk);
    for (std::size_t i = 0; i < kk; ++i) dst[i] = src[off + i];
  }

  // a + b and a * b, ending the run when the result leaves the signed 64-bit range.
  static LINT checked_add(LINT a, LINT b) {
    LINT r;
    if (__builtin_add_overflow(a, b, &r)) encoding_overflow();
    return r;
  }
  static LINT checked_mul(LINT a, LINT b) {
    LINT r;
    if (__builtin_mul_overflow(a, b, &r)) encoding_overflow();
    return r;
  }

  // Smallest power of two strictly above k, in integer arithmetic (k < 2^63).
  static uint64_t pow2_above(uint64_t k) {
    uint64_t m = 1;
    while (m <= k && m < (uint64_t(1) << 63)) m <<= 1;
    return m;
  }

  // Smallest power of two not below n (1 for n <= 1; n <= 2^63).
  static uint64_t pow2_not_below(uint64_t n) {
    uint64_t d = 1;
    while (d < n && d < (uint64_t(1) << 63)) d <<= 1;
    return d;
  }

  // ceil(log2 n) for n >= 1 (0 for n = 1).
  static unsigned ceil_log2(uint64_t n) {
    unsigned b = 0;
    while (b < 64 && (uint64_t(1) << b) < n) ++b;
    return b;
  }
};
