#include "pbtrans/pb_clausify.hh"

namespace pbt {

namespace {

class Clausifier {
  Solver& solver;
  vec<Lit> work_clause;
  vec<Formula> marked;
  FEnv::CompMap<int> usage_counts;
  FEnv::CompMap<Lit> polarity_map;  // key: node index * 2 + sign
  // Per formula (sign ignored in the key): bit 1 when collected unsigned, bit 2 when
  // collected signed. A conjunct and its negation are both kept, so the conjunction of g
  // and ~g stays false instead of losing one of them.
  FEnv::FullMap<char> seen;

  void addWork() { solver.addClause(work_clause); }
  void clause(Lit a, Lit b, Lit c) {
    work_clause.clear();
    work_clause.push(a);
    work_clause.push(b);
    work_clause.push(c);
    addWork();
  }
  void clause(Lit a, Lit b, Lit c, Lit d) {
    work_clause.clear();
    work_clause.push(a);
    work_clause.push(b);
    work_clause.push(c);
    work_clause.push(d);
    addWork();
  }

  void _collect(Formula g, vec<Formula>& out) {
    char bit = sign(g) ? 2 : 1;
    char flags = seen.at(g);
    if (flags & bit) return;
    seen.set(g, (char)(flags | bit));
    marked.push(g);
    if (isNode(g) && !sign(g) && FEnv::type(g) == FEnv::ft_And && usage_counts.at(nodeIndex(g)) == 1) {
      _collect(FEnv::op1(g), out);
      _collect(FEnv::op2(g), out);
    } else {
      out.push(g);
    }
  }

  void collect(Formula f, vec<Formula>& out) {
    marked.clear();
    _collect(FEnv::op1(f), out);
    _collect(FEnv::op2(f), out);
    for (int i = 0; i < marked.size(); i++) seen.set(marked[i], 0);
  }

public:
  explicit Clausifier(Solver& s)
      : solver(s), usage_counts(0), polarity_map(lit_Undef), seen(0) {}

  void usage(Formula f) {
    if (isAtom(f)) return;
    int idx = nodeIndex(f);
    int n = usage_counts.at(idx) + 1;
    usage_counts.set(idx, n);
    if (n != 1) return;
    switch (FEnv::type(f)) {
      case FEnv::ft_ITE:
      case FEnv::ft_FA_sum:
      case FEnv::ft_FA_carry:
        usage(FEnv::op0(f));
        usage(FEnv::op1(f));
        usage(FEnv::op2(f));
        break;
      default:
        usage(FEnv::op1(f));
        usage(FEnv::op2(f));
    }
  }

  Lit polarityClausify(Formula f);
};

Lit Clausifier::polarityClausify(Formula f) {
  if (isAtom(f)) {
    if (!isConst(f)) return lit(f);
    Lit v(solver.newVar());
    solver.addUnit(f == _1_ ? v : ~v);
    return v;
  }
  int key = nodeIndex(f) * 2 + (int)sign(f);
  Lit known = polarity_map.at(key);
  if (known != lit_Undef) return known;
  Lit other = polarity_map.at(nodeIndex(f) * 2 + 1 - (int)sign(f));
  Lit x = other != lit_Undef ? Lit(var(other)) : Lit(solver.newVar());
  bool neg = sign(f);  // neg: the node implies x; otherwise x implies the node

  switch (FEnv::type(f)) {
    case FEnv::ft_ITE: {
      Formula c = FEnv::op0(f), t = FEnv::op1(f), e = FEnv::op2(f);
      Lit pc = polarityClausify(c), pnc = polarityClausify(~c);
      if (!neg) {
        Lit pt = polarityClausify(t), pe = polarityClausify(e);
        clause(~x, pnc, pt);
        clause(~x, pc, pe);
        clause(pt, pe, ~x);
      } else {
        Lit pt = polarityClausify(~t), pe = polarityClausify(~e);
        clause(x, pnc, pt);
        clause(x, pc, pe);
        clause(pt, pe, x);
      }
      break;
    }
    case FEnv::ft_FA_carry: {
      Formula a = FEnv::op0(f), b = FEnv::op1(f), c = FEnv::op2(f);
      if (!neg) {
        Lit pa = polarityClausify(a), pb = polarityClausify(b), pc = polarityClausify(c);
        clause(~x, pa, pb);
        clause(~x, pc, pa);
        clause(~x, pc, pb);
      } else {
        Lit pa = polarityClausify(~a), pb = polarityClausify(~b), pc = polarityClausify(~c);
        clause(x, pa, pb);
        clause(x, pc, pa);
        clause(x, pc, pb);
      }
      break;
    }
    case FEnv::ft_FA_sum: {
      Formula a = FEnv::op0(f), b = FEnv::op1(f), c = FEnv::op2(f);
      Lit pa = polarityClausify(a), pb = polarityClausify(b), pc = polarityClausify(c);
      Lit na = polarityClausify(~a), nb = polarityClausify(~b), nc = polarityClausify(~c);
      if (!neg) {
        clause(~x, nc, na, pb);
        clause(~x, nc, pa, nb);
        clause(~x, pc, na, nb);
        clause(~x, pc, pa, pb);
      } else {
        clause(x, nc, na, nb);
        clause(x, nc, pa, pb);
        clause(x, pc, na, pb);
        clause(x, pc, pa, nb);
      }
      break;
    }
    case FEnv::ft_Equiv: {
      Formula l = FEnv::op1(f), r = FEnv::op2(f);
      Lit pl = polarityClausify(l), pr = polarityClausify(r);
      Lit nl = polarityClausify(~l), nr = polarityClausify(~r);
      if (!neg) {
        clause(~x, nl, pr);
        clause(~x, pl, nr);
      } else {
        clause(x, nl, nr);
        clause(x, pl, pr);
      }
      break;
    }
    default: {
      vec<Formula> conj;
      collect(f, conj);
      if (!neg) {
        for (int i = 0; i < conj.size(); i++) {
          Lit p = polarityClausify(conj[i]);
          work_clause.clear();
          work_clause.push(~x);
          work_clause.push(p);
          addWork();
        }
      } else {
        vec<Lit> big;
        big.push(x);
        for (int i = 0; i < conj.size(); i++) big.push(polarityClausify(~conj[i]));
        solver.addClause(big);
      }
    }
  }
  Lit result = neg ? ~x : x;
  polarity_map.set(key, result);
  return result;
}

}  // namespace

void clausify(Solver& solver, const vec<Formula>& roots, vec<Lit>& out) {
  Clausifier c(solver);
  for (int i = 0; i < roots.size(); i++) c.usage(roots[i]);
  for (int i = 0; i < roots.size(); i++) out.push(c.polarityClausify(roots[i]));
}

void clausify(Solver& solver, const vec<Formula>& roots) {
  vec<Lit> out;
  clausify(solver, roots, out);
  for (int i = 0; i < out.size(); i++) solver.addUnit(out[i]);
}

}  // namespace pbt
