#include "pbtrans/pb_clausify.hh"

namespace pbt {

namespace {

// Formulas as deep as a constraint is long (a decision diagram tests one term per level)
// are walked with stacks of their own instead of the call stack. Every walk visits, creates
// variables and emits clauses in the order of the plain recursion over the formula, which
// fixes the variable numbering and the clause order.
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
  vec<Formula> walk;  // formulas still to visit, the next one last

  // A node whose clauses wait for the literals of its operands, asked for one at a time.
  struct Frame {
    Formula f;
    Lit x;
    bool neg;            // the node implies x; otherwise x implies the node
    int first_operand;   // in `operands`
    int operand_count;
    int answered;        // operands whose literal is in `answers`
    int first_answer;    // in `answers`
  };
  vec<Frame> frames;
  vec<Formula> operands;
  vec<Lit> answers;
  FEnv::CompMap<char> node_values;  // of the nodes clausified, unsigned, under the preferred values

  void addWork() { solver.addClause(work_clause); }
  void clause(Lit a, Lit b) {
    work_clause.clear();
    work_clause.push(a);
    work_clause.push(b);
    addWork();
  }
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

  // Appends the conjuncts of f (an And node) to out: operands that are unsigned And nodes
  // used only here are looked through, first operand first.
  void collect(Formula f, vec<Formula>& out) {
    marked.clear();
    walk.clear();
    walk.push(FEnv::op2(f));
    walk.push(FEnv::op1(f));
    while (walk.size() > 0) {
      Formula g = walk.last();
      walk.pop();
      char bit = sign(g) ? 2 : 1;
      char flags = seen.at(g);
      if (flags & bit) continue;
      seen.set(g, (char)(flags | bit));
      marked.push(g);
      if (isNode(g) && !sign(g) && FEnv::type(g) == FEnv::ft_And && usage_counts.at(nodeIndex(g)) == 1) {
        walk.push(FEnv::op2(g));
        walk.push(FEnv::op1(g));
      } else {
        out.push(g);
      }
    }
    for (int i = 0; i < marked.size(); i++) seen.set(marked[i], 0);
  }

  // The literal of f when it is known at once (an atom, a constant, a node clausified in
  // this polarity); otherwise false, with a frame opened for f and its operands queued.
  bool open(Formula f, Lit& out);
  // The value of g when every atom takes its variable's preferred value (false unless
  // l_True); the nodes under g are clausified already.
  bool preferredValue(Formula g) const {
    if (isNode(g)) return (node_values.at(nodeIndex(g)) != 0) != sign(g);
    if (isConst(g)) return g == _1_;
    return (solver.polarity(var(lit(g))) == l_True) != sign(lit(g));
  }
  // The same for the unsigned node of fr, whose operands are answered.
  bool nodeValue(const Frame& fr) const;
  // The operand literal p for the top frame.
  void answer(Lit p);
  // Emits the top frame's clauses once every operand is answered, records its literal,
  // pops it and returns the literal.
  Lit close();

public:
  // Nodes from first_node on are the dense part of the tables.
  Clausifier(Solver& s, int first_node)
      : solver(s),
        usage_counts(0, first_node),
        polarity_map(lit_Undef, 2 * first_node),
        seen(0, first_node),
        node_values(0, first_node) {}

  // Counts, for every node under f, the references from the nodes above it (each node's
  // operands are counted once, when the node is first reached).
  void usage(Formula f) {
    walk.clear();
    walk.push(f);
    while (walk.size() > 0) {
      Formula g = walk.last();
      walk.pop();
      if (isAtom(g)) continue;
      int idx = nodeIndex(g);
      int n = usage_counts.at(idx) + 1;
      usage_counts.set(idx, n);
      if (n != 1) continue;
      switch (FEnv::type(g)) {
        case FEnv::ft_ITE:
        case FEnv::ft_FA_sum:
        case FEnv::ft_FA_carry:
          walk.push(FEnv::op0(g));
          [[fallthrough]];
        default:
          walk.push(FEnv::op1(g));
          walk.push(FEnv::op2(g));
      }
    }
  }

  Lit polarityClausify(Formula f);
};

bool Clausifier::open(Formula f, Lit& out) {
  if (isAtom(f)) {
    if (!isConst(f)) {
      out = lit(f);
      return true;
    }
    Lit v(solver.newVar());
    solver.addUnit(f == _1_ ? v : ~v);
    out = v;
    return true;
  }
  int key = nodeIndex(f) * 2 + (int)sign(f);
  Lit known = polarity_map.at(key);
  if (known != lit_Undef) {
    out = known;
    return true;
  }
  Lit other = polarity_map.at(nodeIndex(f) * 2 + 1 - (int)sign(f));
  Frame fr;
  fr.f = f;
  fr.x = other != lit_Undef ? Lit(var(other)) : Lit(solver.newVar());
  fr.neg = sign(f);
  fr.first_operand = operands.size();
  fr.answered = 0;
  fr.first_answer = answers.size();

  // The operands in the order their literals are asked for; ~g where the node's polarity
  // needs g's negation.
  bool neg = fr.neg;
  switch (FEnv::type(f)) {
    case FEnv::ft_ITE: {
      Formula c = FEnv::op0(f), t = FEnv::op1(f), e = FEnv::op2(f);
      for (Formula g : {c, ~c, t ^ neg, e ^ neg}) operands.push(g);
      break;
    }
    case FEnv::ft_FA_carry:
      for (Formula g : {FEnv::op0(f), FEnv::op1(f), FEnv::op2(f)}) operands.push(g ^ neg);
      break;
    case FEnv::ft_FA_sum: {
      Formula a = FEnv::op0(f), b = FEnv::op1(f), c = FEnv::op2(f);
      for (Formula g : {a, b, c, ~a, ~b, ~c}) operands.push(g);
      break;
    }
    case FEnv::ft_Equiv: {
      Formula l = FEnv::op1(f), r = FEnv::op2(f);
      for (Formula g : {l, r, ~l, ~r}) operands.push(g);
      break;
    }
    default: {
      int first = operands.size();
      collect(f, operands);
      if (neg)
        for (int i = first; i < operands.size(); i++) operands[i] = ~operands[i];
    }
  }
  fr.operand_count = operands.size() - fr.first_operand;
  frames.push(fr);
  return false;
}

bool Clausifier::nodeValue(const Frame& fr) const {
  Formula f = fr.f;
  switch (FEnv::type(f)) {
    case FEnv::ft_ITE:
      return preferredValue(FEnv::op0(f)) ? preferredValue(FEnv::op1(f)) : preferredValue(FEnv::op2(f));
    case FEnv::ft_FA_carry:
      return preferredValue(FEnv::op0(f)) + preferredValue(FEnv::op1(f)) + preferredValue(FEnv::op2(f)) >= 2;
    case FEnv::ft_FA_sum:
      return preferredValue(FEnv::op0(f)) ^ preferredValue(FEnv::op1(f)) ^ preferredValue(FEnv::op2(f));
    case FEnv::ft_Equiv:
      return preferredValue(FEnv::op1(f)) == preferredValue(FEnv::op2(f));
    default:  // the conjuncts, negated in a node used negated
      for (int i = 0; i < fr.operand_count; i++)
        if (preferredValue(operands[fr.first_operand + i]) == fr.neg) return false;
      return true;
  }
}

void Clausifier::answer(Lit p) {
  Frame& fr = frames.last();
  answers.push(p);
  fr.answered++;
  // x implies each conjunct: one clause per conjunct, right after its literal is known.
  if (!fr.neg && FEnv::type(fr.f) == FEnv::ft_And) clause(~fr.x, p);
}

Lit Clausifier::close() {
  Frame fr = frames.last();
  frames.pop();
  const Lit* p = &answers[fr.first_answer];
  Lit x = fr.x;
  switch (FEnv::type(fr.f)) {
    case FEnv::ft_ITE:  // p: c, ~c, then t and e in the node's polarity
      if (!fr.neg) {
        clause(~x, p[1], p[2]);
        clause(~x, p[0], p[3]);
        clause(p[2], p[3], ~x);
      } else {
        clause(x, p[1], p[2]);
        clause(x, p[0], p[3]);
        clause(p[2], p[3], x);
      }
      break;
    case FEnv::ft_FA_carry: {  // p: a, b, c in the node's polarity
      Lit y = fr.neg ? x : ~x;
      clause(y, p[0], p[1]);
      clause(y, p[2], p[0]);
      clause(y, p[2], p[1]);
      break;
    }
    case FEnv::ft_FA_sum:  // p: a, b, c, ~a, ~b, ~c
      if (!fr.neg) {
        clause(~x, p[5], p[3], p[1]);
        clause(~x, p[5], p[0], p[4]);
        clause(~x, p[2], p[3], p[4]);
        clause(~x, p[2], p[0], p[1]);
      } else {
        clause(x, p[5], p[3], p[4]);
        clause(x, p[5], p[0], p[1]);
        clause(x, p[2], p[3], p[1]);
        clause(x, p[2], p[0], p[4]);
      }
      break;
    case FEnv::ft_Equiv:  // p: l, r, ~l, ~r
      if (!fr.neg) {
        clause(~x, p[2], p[1]);
        clause(~x, p[0], p[3]);
      } else {
        clause(x, p[2], p[3]);
        clause(x, p[0], p[1]);
      }
      break;
    default:
      if (fr.neg) {  // the negated conjuncts imply x: one wide clause
        vec<Lit> big;
        big.push(x);
        for (int i = 0; i < fr.operand_count; i++) big.push(p[i]);
        solver.addClause(big);
      }
  }
  operands.shrink(operands.size() - fr.first_operand);
  answers.shrink(answers.size() - fr.first_answer);
  // Either way x stands for the node's value, which it first takes as the node has it when
  // every atom takes its variable's preferred value: when those values satisfy the roots,
  // the whole assignment does, and the search's first descent meets no conflict.
  bool value = nodeValue(fr);
  node_values.set(nodeIndex(fr.f), value ? 1 : 0);
  solver.setPolarity(var(x), value ? l_True : l_False);
  Lit result = fr.neg ? ~x : x;
  polarity_map.set(nodeIndex(fr.f) * 2 + (int)sign(fr.f), result);
  return result;
}

Lit Clausifier::polarityClausify(Formula f) {
  Lit result;
  if (open(f, result)) return result;
  for (;;) {
    Frame& top = frames.last();
    if (top.answered < top.operand_count) {
      Lit p;
      if (open(operands[top.first_operand + top.answered], p)) answer(p);
      continue;
    }
    result = close();
    if (frames.size() == 0) return result;
    answer(result);
  }
}

}  // namespace

void clausify(Solver& solver, const vec<Formula>& roots, vec<Lit>& out, int first_node) {
  Clausifier c(solver, first_node);
  for (int i = 0; i < roots.size(); i++) c.usage(roots[i]);
  for (int i = 0; i < roots.size(); i++) out.push(c.polarityClausify(roots[i]));
}

void clausify(Solver& solver, const vec<Formula>& roots, int first_node) {
  vec<Lit> out;
  clausify(solver, roots, out, first_node);
  for (int i = 0; i < out.size(); i++) solver.addUnit(out[i]);
}

}  // namespace pbt
