/*
 * Prints numbers, literals, formulas and term lists piece by piece through reportf, so the pieces
 * join on one line. The list overloads share dumpTerms, which takes raw arrays and so serves both
 * vectors and the arrays of a stored Linear.
 */
#include "pbtrans/debug.hh"

namespace pbt {

const vec<char*>* debug_names = nullptr;

void dump(Int num) {
  char* text = toString(num);
  reportf("%s", text);
  xfree(text);
}

void dump(Lit p) {
  const char* neg = sign(p) ? "~" : "";
  // With names set, a literal outside the table falls to the last branch: lit_Undef has variable
  // -1 and prints as "@-1".
  if (debug_names == nullptr)
    reportf("%sx%d", neg, var(p));
  else if (var(p) >= 0 && var(p) < debug_names->size())
    reportf("%s%s", neg, (*debug_names)[var(p)]);
  else
    reportf("%s@%d", neg, var(p));
}

void dump(Formula f) {
  const char* neg = sign(f) ? "~" : "";
  if (isNode(f))
    reportf("%s@%d", neg, nodeIndex(f));
  else
    reportf("%sv%d", neg, var(lit(f)));
}

namespace {

void valueMark(Formula, const vec<lbool>&) {}  // formula lists carry no values

void valueMark(Lit p, const vec<lbool>& assigns) {
  // The mark shows the literal's value, not the variable's: ~x under a false x prints ":1".
  lbool v = assigns[var(p)];
  if (v == l_Undef)
    reportf(":?");
  else
    reportf(litValue(v, p) == l_True ? ":1" : ":0");
}

// The caller's n bounds both arrays, so cs needs at least as many entries as ps.
template <class T>
void dumpTerms(const T* ps, const Int* cs, int n, const vec<lbool>* assigns, bool blank_after_last) {
  for (int i = 0; i < n; i++) {
    if (i > 0) reportf("  ");
    dump(cs[i]);
    reportf("*");
    dump(ps[i]);
    if (assigns != nullptr) valueMark(ps[i], *assigns);
  }
  if (blank_after_last && n > 0) reportf("  ");
}

void dumpBounds(const Linear& c) {
  reportf("in [");
  dump(c.lo);
  reportf(",");
  dump(c.hi);
  reportf("]");
}

}  // namespace

// The element type is spelled out because template deduction does not apply the conversion from
// vec to a pointer.
void dump(const vec<Lit>& ps, const vec<Int>& cs) { dumpTerms<Lit>(ps, cs, ps.size(), nullptr, false); }

void dump(const vec<Formula>& ps, const vec<Int>& cs) { dumpTerms<Formula>(ps, cs, ps.size(), nullptr, false); }

void dump(const vec<Lit>& ps, const vec<Int>& cs, const vec<lbool>& assigns) {
  dumpTerms<Lit>(ps, cs, ps.size(), &assigns, false);
}

void dump(const Linear& c) {
  // The cast is for calling lits() and coefs(); dumpTerms takes the arrays as const and only reads
  // them.
  Linear& m = const_cast<Linear&>(c);
  dumpTerms<Lit>(m.lits(), m.coefs(), c.size, nullptr, true);
  dumpBounds(c);
}

void dump(const Linear& c, const vec<lbool>& assigns) {
  Linear& m = const_cast<Linear&>(c);
  dumpTerms<Lit>(m.lits(), m.coefs(), c.size, &assigns, false);
  dumpBounds(c);
}

}  // namespace pbt
