// Sorter translation: the coefficients are written in a mixed-radix base; per digit, the
// literals (each repeated as often as its digit says) and the carries from the digit
// below are sorted, every B-th sorted output carries into the next digit, and the digits
// of the sum are compared with those of the bounds from the top digit down.
#include <cassert>

#include "pbtrans/pb_convert.hh"

namespace pbt {

namespace {

const int primes[] = {2, 3, 5, 7, 11, 13, 17};

// The node budget: nodes made since the conversion's mark.
void checkBudget(int max_cost) {
  if (FEnv::nodes_since_mark() > max_cost) throw Exception_TooBig();
}

}  // namespace

void buildSorter(const vec<Formula>& ps, const vec<int>& Cs, vec<Formula>& out, int max_cost) {
  out.clear();
  for (int i = 0; i < ps.size(); i++)
    for (int k = 0; k < Cs[i]; k++) out.push(ps[i]);
  if (!oddEvenSort(out, max_cost)) throw Exception_TooBig();
}

void convert(Int num, const vec<int>& base, vec<int>& out) {
  for (int i = 0; i < base.size(); i++) {
    out.push(toint(num % base[i]));
    num /= base[i];
  }
  out.push(toint(num));
}

Formula lexComp(int n, const vec<int>& num, const vec<vec<Formula>>& digits) {
  if (n == 0) return _1_;
  int t = n - 1;
  const vec<Formula>& ds = digits[t];
  int v = num[t];
  Formula gt = v < ds.size() ? ds[v] : _0_;                            // digit t above v
  Formula ge = v == 0 ? _1_ : v <= ds.size() ? ds[v - 1] : _0_;        // digit t at least v
  if (t == 0) return ge;
  return Or(gt, And(ge, lexComp(n - 1, num, digits)));
}

namespace {

// The search is exhaustive up to this many terms looked at in all, then keeps the best
// base found so far: with hundreds of coefficients in the millions the branch-and-bound
// tree grows exponentially, while the first bases found (smallest primes first) are
// already good ones.
const long base_search_work = 10000000;

void searchBase(const vec<Int>& seq, int carry_ins, const vec<Int>& rhs, int cost, vec<int>& base,
                int& best_cost, vec<int>& best_base, long& work_left) {
  if (cost >= best_cost) return;

  // Stopping here puts every remaining quotient into the top digit's sorter.
  Int sum = 0;
  bool fits = true;
  for (int i = 0; i < seq.size() && fits; i++) {
    sum += seq[i];
    fits = seq[i] <= INT32_MAX && sum <= INT32_MAX;
  }
  if (fits && cost + sum < best_cost) {
    base.copyTo(best_base);
    best_cost = (int)(cost + sum);
  }

  for (int p : primes) {
    if (work_left <= 0) return;
    work_left -= seq.size() + 1;
    Int rest = carry_ins;
    for (int i = 0; i < seq.size(); i++) rest += seq[i] % p;
    // A digit that alone reaches the best cost can not lead to a better base.
    if (cost + rest >= best_cost) continue;
    vec<Int> new_seq, new_rhs;
    for (int i = 0; i < seq.size(); i++)
      if (seq[i] / p > 0) new_seq.push(seq[i] / p);
    for (int i = 0; i < rhs.size(); i++) {
      Int q = rhs[i] / p;
      if (new_rhs.size() == 0 || q > new_rhs.last()) new_rhs.push(q);
    }
    base.push(p);
    searchBase(new_seq, (int)(rest / p), new_rhs, (int)(cost + rest), base, best_cost, best_base, work_left);
    base.pop();
  }
}

}  // namespace

void optimizeBase(const vec<Int>& seq, int carry_ins, const vec<Int>& rhs, int cost, vec<int>& base,
                  int& best_cost, vec<int>& best_base) {
  long work_left = base_search_work;
  searchBase(seq, carry_ins, rhs, cost, base, best_cost, best_base, work_left);
}

void buildConstraint(const vec<Formula>& ps, const vec<Int>& Cs, const vec<Formula>& carry,
                     const vec<int>& base, int digit, vec<vec<Formula>>& out_digits, int max_cost) {
  checkBudget(max_cost);
  vec<Formula> here_ps;
  vec<int> here_cs;
  if (digit == base.size()) {
    for (int i = 0; i < ps.size(); i++) {
      here_ps.push(ps[i]);
      here_cs.push(toint(Cs[i]));
    }
    for (int i = 0; i < carry.size(); i++) {
      here_ps.push(carry[i]);
      here_cs.push(1);
    }
    out_digits.push();
    buildSorter(here_ps, here_cs, out_digits.last(), max_cost);
    return;
  }

  int B = base[digit];
  vec<Formula> next_ps;
  vec<Int> next_cs;
  for (int i = 0; i < ps.size(); i++) {
    Int div = Cs[i] / B;
    int rem = toint(Cs[i] % B);
    if (div > 0) {
      next_ps.push(ps[i]);
      next_cs.push(div);
    }
    if (rem > 0) {
      here_ps.push(ps[i]);
      here_cs.push(rem);
    }
  }
  for (int i = 0; i < carry.size(); i++) {
    here_ps.push(carry[i]);
    here_cs.push(1);
  }
  vec<Formula> result;
  buildSorter(here_ps, here_cs, result, max_cost);

  // Each B true inputs make one carry.
  vec<Formula> carries;
  for (int i = B - 1; i < result.size(); i += B) carries.push(result[i]);

  // Output i: the number of true inputs modulo B is at least i + 1, that is some window
  // [j, j + B) holds the count and the count is at least j + i + 1.
  vec<Formula> mod;
  for (int i = 0; i < B - 1; i++) {
    Formula f = _0_;
    for (int j = 0; j + i < result.size(); j += B)
      f = Or(f, And(result[j + i], j + B - 1 < result.size() ? ~result[j + B - 1] : _1_));
    mod.push(f);
  }
  out_digits.push();
  mod.copyTo(out_digits.last());

  buildConstraint(next_ps, next_cs, carries, base, digit + 1, out_digits, max_cost);
}

Formula buildConstraint(const Linear& c, int max_cost) {
  vec<Formula> ps;
  vec<Int> Cs;
  for (int i = 0; i < c.size; i++) {
    ps.push(Formula(c[i]));
    Cs.push(c(i));
  }
  int best_cost = INT32_MAX;
  vec<int> search_base, base;
  vec<Int> no_rhs;
  optimizeBase(Cs, 0, no_rhs, 0, search_base, best_cost, base);

  FEnv::push_mark();
  Formula ret;
  try {
    // Every sorter input that does not fold away costs at least one node: a base whose
    // inputs outnumber the budget (or no base at all, when every top digit would leave the
    // 32-bit range) is too big before anything is built.
    if (best_cost == INT32_MAX || best_cost > max_cost) throw Exception_TooBig();
    vec<vec<Formula>> out_digits;
    vec<Formula> no_carry;
    buildConstraint(ps, Cs, no_carry, base, 0, out_digits, max_cost);
    vec<int> dl, dh;
    if (c.lo != Int_MIN) convert(c.lo, base, dl);
    Formula e = _1_;
    if (c.hi != Int_MAX) {
      convert(c.hi + 1, base, dh);
      e = ~lexComp(dh.size(), dh, out_digits);
    }
    Formula f = c.lo == Int_MIN ? _1_ : lexComp(dl.size(), dl, out_digits);
    ret = And(f, e);
    checkBudget(max_cost);
  } catch (Exception_TooBig&) {
    reportf("c Too Big exception\n");
    FEnv::pop_to_mark();
    ret = _undef_;
  } catch (...) {
    // Whatever ends the translation takes its nodes and its mark along.
    FEnv::pop_to_mark();
    FEnv::drop_mark();
    throw;
  }
  FEnv::drop_mark();
  return ret;
}

}  // namespace pbt
