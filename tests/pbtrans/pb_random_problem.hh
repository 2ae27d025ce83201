// Small random pseudo-Boolean problems over variables x0..x(n-1): constraints in all five
// relations with negative coefficients and negated literals, an optional goal, their
// brute-force optimum, and their text in OPB.
#pragma once

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pbtrans/pb_solver.hh"

namespace pbtest {

using namespace pbt;

struct RandomConstraint {
  std::vector<int> vars;
  std::vector<bool> negated;
  std::vector<Int> coefs;
  Int rhs;
  int relation;

  bool holds(unsigned assignment) const {
    Int sum = 0;
    for (size_t i = 0; i < vars.size(); i++)
      if ((((assignment >> vars[i]) & 1) != 0) != negated[i]) sum += coefs[i];
    switch (relation) {
      case -2: return sum < rhs;
      case -1: return sum <= rhs;
      case 0: return sum == rhs;
      case 1: return sum >= rhs;
      default: return sum > rhs;
    }
  }
};

struct RandomProblem {
  int vars;
  std::vector<RandomConstraint> constraints;
  RandomConstraint goal;  // relation unused
  bool has_goal;

  Int goalValue(unsigned assignment) const {
    Int sum = 0;
    for (size_t i = 0; i < goal.vars.size(); i++)
      if ((((assignment >> goal.vars[i]) & 1) != 0) != goal.negated[i]) sum += goal.coefs[i];
    return sum;
  }
  bool feasible(unsigned assignment) const {
    for (const RandomConstraint& c : constraints)
      if (!c.holds(assignment)) return false;
    return true;
  }
  // The least goal value over the feasible assignments; Int_MAX when there is none.
  Int bruteForce(Int bound = Int_MAX) const {
    Int best = Int_MAX;
    for (unsigned a = 0; a < (1u << vars); a++)
      if (feasible(a) && (!has_goal || goalValue(a) <= bound)) best = std::min(best, has_goal ? goalValue(a) : 0);
    return best;
  }
};

inline RandomConstraint randomTerms(std::mt19937& rng, int vars, int terms, int max_coef) {
  std::uniform_int_distribution<int> pick(0, vars - 1), coin(0, 3), coef(-max_coef, max_coef);
  RandomConstraint c;
  for (int i = 0; i < terms; i++) {
    c.vars.push_back(pick(rng));
    c.negated.push_back(coin(rng) == 0);
    c.coefs.push_back(coef(rng));
  }
  return c;
}

inline RandomProblem randomProblem(std::mt19937& rng) {
  RandomProblem p;
  p.vars = std::uniform_int_distribution<int>(1, 9)(rng);
  int n = std::uniform_int_distribution<int>(0, 5)(rng);
  for (int i = 0; i < n; i++) {
    RandomConstraint c = randomTerms(rng, p.vars, std::uniform_int_distribution<int>(1, 6)(rng), 6);
    c.rhs = std::uniform_int_distribution<int>(-6, 10)(rng);
    c.relation = std::uniform_int_distribution<int>(-2, 2)(rng);
    p.constraints.push_back(c);
  }
  p.has_goal = std::uniform_int_distribution<int>(0, 5)(rng) != 0;
  if (p.has_goal) p.goal = randomTerms(rng, p.vars, std::uniform_int_distribution<int>(0, 8)(rng), 9);
  return p;
}

// The problem's variables in index order, its constraints and its goal, into a store.
inline void fill(PbSolver& s, const RandomProblem& p) {
  for (int v = 0; v < p.vars; v++) s.getVar(("x" + std::to_string(v)).c_str());
  auto terms = [](const RandomConstraint& c, vec<Lit>& ps, vec<Int>& cs) {
    for (size_t i = 0; i < c.vars.size(); i++) {
      ps.push(Lit(c.vars[i], c.negated[i]));
      cs.push(c.coefs[i]);
    }
  };
  for (const RandomConstraint& c : p.constraints) {
    vec<Lit> ps;
    vec<Int> cs;
    terms(c, ps, cs);
    s.addConstr(ps, cs, c.rhs, c.relation);
  }
  if (p.has_goal) {
    vec<Lit> ps;
    vec<Int> cs;
    terms(p.goal, ps, cs);
    s.addGoal(ps, cs);
  }
}

// The problem in OPB, which has no negated literals: c * ~x is written as -c * x with c
// moved to the other side (constraints) or into `goal_offset` (goal value = written goal
// value + goal_offset). Comment lines, a size header and blank runs vary with the rng.
inline std::string opbText(const RandomProblem& p, std::mt19937& rng, Int& goal_offset) {
  auto blanks = [&]() { return std::string(1 + rng() % 2, ' '); };
  auto terms = [&](const RandomConstraint& c, Int& shift) {
    std::string out;
    shift = 0;
    for (size_t i = 0; i < c.vars.size(); i++) {
      Int k = c.coefs[i];
      if (c.negated[i]) {
        shift += k;
        k = -k;
      }
      out += (k >= 0 ? "+" : "") + std::to_string(k) + " x" + std::to_string(c.vars[i]) + blanks();
    }
    return out;
  };
  const char* relations[] = {"<", "<=", "=", ">=", ">"};
  std::string text;
  if (rng() % 2) text += "* #variable= " + std::to_string(p.vars) + " #constraint= " + std::to_string(p.constraints.size()) + "\n";
  if (rng() % 2) text += "* a comment line\n";
  goal_offset = 0;
  // After "min: ;" the rest of its line is skipped and only an empty line lets comments
  // follow, so an empty goal gets one.
  if (p.has_goal) {
    std::string goal = terms(p.goal, goal_offset);
    text += "min: " + goal + ";\n" + (goal.empty() ? "\n" : "");
  }
  for (const RandomConstraint& c : p.constraints) {
    if (rng() % 4 == 0) text += "* between constraints\n";
    Int shift;
    std::string lhs = terms(c, shift);
    if (lhs.empty()) continue;
    text += lhs + relations[c.relation + 2] + " " + std::to_string(c.rhs - shift) + " ;\n";
  }
  return text;
}

}  // namespace pbtest
