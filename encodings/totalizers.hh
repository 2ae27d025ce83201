// Totalizer encodings of at most k of n literals, built on a binary tree over the
// literals without recursion (an explicit stack of nodes still to expand):
// - to_: every node counts its inputs in unary (output t forced by t + 1 true inputs);
// - mto_: every node counts in two digits, a unary count U of multiples of a modulus p
//   and a unary remainder L of p - 1 digits, with p = max(2, floor(sqrt n));
// - kmto_: the same with p = max(2, floor(sqrt k)) and the upper digits capped by k.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

#include "encodings/card_utils.hh"

namespace totalizer_detail {

// k >= n adds nothing, k = 0 forbids every literal, a negative k holds for nothing. True
// when the constraint is encoded.
template <class IDM, class CSet, class LVec>
bool trivial(IDM& idm, CSet& cset, LVec& x, LINT k) {
  if (k < 0) {
    LitVector empty;
    cset.create_clause(empty);
    return true;
  }
  if (k >= static_cast<LINT>(static_cast<uint32_t>(x.size()))) return true;
  if (k == 0) {
    CommonCard::encode_atmost0(idm, cset, x);
    return true;
  }
  return false;
}

// floor(sqrt(v)) in integers.
inline uint64_t isqrt(uint64_t v) {
  uint64_t r = 0;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

}  // namespace totalizer_detail

// The unary adder of one node: o counts what a and b count.
template <class IDM, class CSet, class LVec>
void to_UA(IDM& idm, CSet& cset, LVec& o, LVec& a, LVec& b) {
  assert(o.size() == a.size() + b.size());
  for (std::size_t t = 0; t < b.size(); ++t) cset.create_binary_clause(-static_cast<LINT>(b[t]), o[t]);
  for (std::size_t t = 0; t < a.size(); ++t) cset.create_binary_clause(-static_cast<LINT>(a[t]), o[t]);
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j)
      cset.create_ternary_clause(-static_cast<LINT>(a[i - 1]), -static_cast<LINT>(b[j]), o[i + j]);
}

// out = the unary count of in, with the tree's clauses. A single input is its own count.
template <class IDM, class CSet, class LVec>
void to_TO(IDM& idm, CSet& cset, LVec& out, LVec& in) {
  std::size_t n = in.size();
  out.clear();
  if (n <= 1) {
    out = in;
    return;
  }
  CardUtils::create_vvect(idm, out, static_cast<uint64_t>(n));
  std::vector<std::pair<LVec, LVec>> stack;
  stack.emplace_back(in, out);
  while (!stack.empty()) {
    LVec e = std::move(stack.back().first), f = std::move(stack.back().second);
    stack.pop_back();
    std::size_t nl = e.size() - e.size() / 2;
    LVec left(e.begin(), e.begin() + nl), right(e.begin() + nl, e.end());
    LVec lo, ro;
    if (left.size() > 1) {
      CardUtils::create_vvect(idm, lo, static_cast<uint64_t>(left.size()));
      stack.emplace_back(left, lo);
    } else {
      lo = left;
    }
    if (right.size() > 1) {
      CardUtils::create_vvect(idm, ro, static_cast<uint64_t>(right.size()));
      stack.emplace_back(right, ro);
    } else {
      ro = right;
    }
    to_UA(idm, cset, f, lo, ro);
  }
}

// At most k of x by a totalizer; x is read, not changed.
template <class IDM, class CSet, class LVec>
void to_encode_atmostN(IDM& idm, CSet& cset, LVec& x, LINT k) {
  if (totalizer_detail::trivial(idm, cset, x, k)) return;
  LVec in(x), out;
  to_TO(idm, cset, out, in);
  cset.create_unit_clause(-static_cast<LINT>(out[static_cast<std::size_t>(k)]));
}

// The modular unary adder of one node (U, L) over its children (aU, aL) and (bU, bL),
// with a fresh carry c that is true when the lower digits overflow p.
template <class IDM, class CSet, class LVec>
void mto_MUA_A(IDM& idm, CSet& cset, LVec& U, LVec& L, LVec& aU, LVec& aL, LVec& bU, LVec& bL,
               uint32_t p) {
  LINT c = CardUtils::new_var(idm);
  auto neg = [](const LVec& v, std::size_t i) { return -static_cast<LINT>(v[i]); };
  for (std::size_t t = 1; t <= bL.size(); ++t) cset.create_ternary_clause(neg(bL, t - 1), L[t - 1], c);
  if (!aL.empty()) {
    for (std::size_t t = 1; t <= aL.size(); ++t) cset.create_ternary_clause(neg(aL, t - 1), L[t - 1], c);
    for (std::size_t i = 0; i < aL.size(); ++i)
      for (std::size_t j = 0; j < bL.size(); ++j) {
        std::size_t s = i + j + 2;
        if (s < p) {
          LitVector cl{neg(aL, i), neg(bL, j), static_cast<LINT>(L[s - 1]), c};
          cset.create_clause(cl);
        } else if (s == p) {
          cset.create_ternary_clause(neg(aL, i), neg(bL, j), c);
        } else {
          cset.create_ternary_clause(neg(aL, i), neg(bL, j), L[s - p - 1]);
        }
      }
  }
  if (!U.empty()) cset.create_binary_clause(-c, U[0]);
  else cset.create_unit_clause(-c);
  // One child's upper digit t, alone and with the carry.
  auto upper = [&](const LVec& xU) {
    for (std::size_t t = 1; t <= xU.size(); ++t) {
      if (U.size() < t) cset.create_unit_clause(neg(xU, t - 1));
      else cset.create_binary_clause(neg(xU, t - 1), U[t - 1]);
      if (t < U.size()) cset.create_ternary_clause(-c, neg(xU, t - 1), U[t]);
      else cset.create_binary_clause(-c, neg(xU, t - 1));
    }
  };
  upper(bU);
  if (aU.empty()) return;
  upper(aU);
  for (std::size_t i = 0; i < aU.size(); ++i)
    for (std::size_t j = 0; j < bU.size(); ++j) {
      std::size_t v = i + j + 2;
      if (U.size() < v) cset.create_binary_clause(neg(aU, i), neg(bU, j));
      else cset.create_ternary_clause(neg(aU, i), neg(bU, j), U[v - 1]);
      if (v < U.size()) {
        LitVector cl{-c, neg(aU, i), neg(bU, j), static_cast<LINT>(U[v])};
        cset.create_clause(cl);
      } else {
        cset.create_ternary_clause(-c, neg(aU, i), neg(bU, j));
      }
    }
}

// The modulo totalizer tree over in; U and L are set to the root's digits. cap >= 0
// limits every node's upper digits to cap / p; -1 means no cap.
template <class IDM, class CSet, class LVec>
void mto_MTO_A(IDM& idm, CSet& cset, LVec& U, LVec& L, LVec& in, uint32_t p, LINT cap) {
  assert(p >= 2);
  U.clear();
  L.clear();
  auto uppers = [&](std::size_t h) {
    uint64_t q = h / p;
    if (cap >= 0 && static_cast<uint64_t>(cap) / p < q) q = static_cast<uint64_t>(cap) / p;
    return q;
  };
  if (in.size() < p) {
    to_TO(idm, cset, L, in);
    return;
  }
  CardUtils::create_vvect(idm, U, uppers(in.size()));
  CardUtils::create_vvect(idm, L, static_cast<uint64_t>(p - 1));
  std::vector<std::tuple<LVec, LVec, LVec>> stack;
  stack.emplace_back(in, U, L);
  // Digits of one child part: a totalizer when it is shorter than p, else a node to expand.
  auto child = [&](LVec& part, LVec& cU, LVec& cL) {
    if (part.size() < p) {
      to_TO(idm, cset, cL, part);
      return;
    }
    CardUtils::create_vvect(idm, cU, uppers(part.size()));
    CardUtils::create_vvect(idm, cL, static_cast<uint64_t>(p - 1));
    stack.emplace_back(part, cU, cL);
  };
  while (!stack.empty()) {
    LVec w = std::move(std::get<0>(stack.back()));
    LVec wU = std::move(std::get<1>(stack.back())), wL = std::move(std::get<2>(stack.back()));
    stack.pop_back();
    std::size_t nl = w.size() - w.size() / 2;
    LVec left(w.begin(), w.begin() + nl), right(w.begin() + nl, w.end());
    LVec lU, lL, rU, rL;
    child(left, lU, lL);
    child(right, rU, rL);
    mto_MUA_A(idm, cset, wU, wL, lU, lL, rU, rL, p);
  }
}

// The root's value p * (upper count) + (lower count) is at most k.
template <class IDM, class CSet, class LVec>
void mto_comparator(IDM& idm, CSet& cset, LVec& U, LVec& L, uint32_t p, LINT k) {
  uint64_t r = static_cast<uint64_t>(k) % p, q = static_cast<uint64_t>(k) / p;
  for (uint64_t t = q; t < U.size(); ++t) cset.create_unit_clause(-static_cast<LINT>(U[t]));
  if (r + 1 >= p) return;
  for (uint64_t j = r; j + 2 <= p && j < L.size(); ++j) {
    if (q > 0) {
      if (q - 1 < U.size()) cset.create_binary_clause(-static_cast<LINT>(U[q - 1]), -static_cast<LINT>(L[j]));
    } else {
      cset.create_unit_clause(-static_cast<LINT>(L[j]));
    }
  }
}

// At most k of x by a modulo totalizer with p = max(2, floor(sqrt n)).
template <class IDM, class CSet, class LVec>
void mto_encode_atmostN(IDM& idm, CSet& cset, LVec& x, LINT k) {
  if (totalizer_detail::trivial(idm, cset, x, k)) return;
  uint32_t n = static_cast<uint32_t>(x.size());
  uint32_t p = static_cast<uint32_t>(totalizer_detail::isqrt(n));
  if (p < 2) p = 2;
  LVec U, L, in(x);
  mto_MTO_A(idm, cset, U, L, in, p, -1);
  mto_comparator(idm, cset, U, L, p, k);
}

// At most k of x by a k-modulo totalizer: p = max(2, floor(sqrt k)), upper digits capped
// by k.
template <class IDM, class CSet, class LVec>
void kmto_encode_atmostN(IDM& idm, CSet& cset, LVec& x, LINT k) {
  if (totalizer_detail::trivial(idm, cset, x, k)) return;
  uint32_t p = static_cast<uint32_t>(totalizer_detail::isqrt(static_cast<uint64_t>(k)));
  if (p < 2) p = 2;
  LVec U, L, in(x);
  mto_MTO_A(idm, cset, U, L, in, p, k);
  mto_comparator(idm, cset, U, L, p, k);
}
