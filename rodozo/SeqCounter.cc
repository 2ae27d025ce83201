/*
 * Appends clauses that carry a running count from variable to variable and forbid a true one once
 * k came before it.
 */
#include "rodozo/SeqCounter.hh"

#include <cassert>

using Rodozo::neg_lit;
using Rodozo::pos_lit;

void SeqCounter::encode_all0() {
  for (int32_t v : *vars) add({neg_lit(v)});
}

void SeqCounter::encode() {
  const uint64_t n = vars->size();
  if (k == 0) {
    encode_all0();
    return;
  }
  // With k at least 1 here, this also catches n = 0, before n - 1 could wrap.
  if (k >= n) return;
  assert(registers.size() == (n - 1) * k);
  add({neg_lit(x(1)), pos_lit(s(1, 1))});
  for (uint64_t j = 2; j <= k; ++j) add({neg_lit(s(1, j))});
  for (uint64_t i = 2; i < n; ++i) {
    add({neg_lit(x(i)), pos_lit(s(i, 1))});
    add({neg_lit(s(i - 1, 1)), pos_lit(s(i, 1))});
    for (uint64_t j = 2; j <= k; ++j) {
      add({neg_lit(x(i)), neg_lit(s(i - 1, j - 1)), pos_lit(s(i, j))});
      add({neg_lit(s(i - 1, j)), pos_lit(s(i, j))});
    }
    add({neg_lit(x(i)), neg_lit(s(i - 1, k))});
  }
  // Nothing follows x(n), so it gets no register row, only the check.
  add({neg_lit(x(n)), neg_lit(s(n - 1, k))});
}
