// The translator's constraint store: names variables, brings every pseudo-Boolean
// constraint into the normal form sum >= lo (positive coefficients in ascending order,
// divided by their gcd, clamped to the bound, forced literals asserted as units), and on
// transform propagates, rewrites and converts the stored constraints into clauses of its
// backend, through one decision diagram per constraint.
#pragma once

#include <string>
#include <unordered_map>

#include "pbtrans/pb_formula.hh"
#include "pbtrans/pb_sat.hh"

namespace pbt {

// lo <= sum of coef(i) * lit(i) over the first `size` terms <= hi. Allocated in the
// store's block memory; the coefficients follow the literals.
class Linear {
  int orig_size_;

public:
  int size;
  Int lo, hi;

  static size_t bytes(int n) { return coefOffset(n) + sizeof(Int) * (size_t)n; }
  static size_t coefOffset(int n) { return (sizeof(Linear) + sizeof(Lit) * (size_t)n + 7) & ~(size_t)7; }

  Linear(const vec<Lit>& ps, const vec<Int>& cs, Int lo_, Int hi_);
  int orig_size() const { return orig_size_; }
  Lit* lits() { return (Lit*)((char*)this + sizeof(Linear)); }
  Int* coefs() { return (Int*)((char*)this + coefOffset(orig_size_)); }
  Lit& operator[](int i) { return lits()[i]; }
  Int& operator()(int i) { return coefs()[i]; }
};

enum ConvertT { CONVERT_SORTERS = 0, CONVERT_ADDERS = 1, CONVERT_BDD = 2, CONVERT_MIXED = 3 };

// What the optimisation loop does after the first model: stop, or minimise the goal.
enum solve_Command { sc_Minimize = 0, sc_FirstSolution = 1 };

extern int opt_verbosity;
extern int opt_convert;
extern double opt_bdd_thres;
extern double opt_sort_thres;
extern Int opt_goal;  // bound on the goal before the first search; plus infinity: none

// The message and the exit of a coefficient computation that leaves the 64-bit range.
[[noreturn]] void too_large_constants();

class PbSolver {
public:
  Solver backend;
  bool& consistent;
  vec<lbool>& assignment;
  vec<Lit>& trail;
  StackAlloc constraint_memory;
  vec<Linear*> constraints;
  vec<int> occurrence_counts;       // indexed by literal code
  vec<vec<int>> occurrence_lists;   // built on demand by propagate()
  int propagation_head = 0;
  int declared_var_count = -1, declared_constraint_count = -1;
  int problem_var_count = 0, problem_constraint_count = 0;
  vec<char*> variable_names;
  Linear* goal_function = nullptr;  // owned; outside constraint_memory
  vec<bool> best_model;             // per problem variable, from the best model found
  Int best_goal_value = Int_MAX;

  PbSolver();
  ~PbSolver();
  PbSolver(const PbSolver&) = delete;
  PbSolver& operator=(const PbSolver&) = delete;

  int nVars() const { return variable_names.size(); }
  Var getVar(const char* name);
  Var existsVar(const char* name) const;
  void allocConstrs(int vars, int constrs) {
    declared_var_count = vars;
    declared_constraint_count = constrs;
  }

  // relation: -2 <, -1 <=, 0 =, 1 >=, 2 >. Returns `consistent`.
  bool addConstr(const vec<Lit>& ps, const vec<Int>& cs, Int rhs, int relation);
  // Normal form of sum >= bound, in place; true when the constraint is to be stored.
  bool normalizePb(vec<Lit>& ps, vec<Int>& cs, Int& bound);
  void storePb(const vec<Lit>& ps, const vec<Int>& cs, Int lo, Int hi);

  bool transform(ConvertT kind);

  // The objective to minimise (no bounds of its own).
  void addGoal(const vec<Lit>& ps, const vec<Int>& cs);
  // Appends the goal's terms; nothing without a goal.
  void get_goal(vec<Lit>& ps, vec<Int>& cs) const;
  // Converts the constraints and searches; with a goal and sc_Minimize, each model found
  // tightens the goal below its value until no better one exists. Returns the best goal
  // value (plus infinity without a goal), or -1 when there is no model at all; a goal
  // whose optimum is -1 is told apart by best_goal_value, which stays plus infinity only
  // when nothing was found.
  Int solve(solve_Command command);

  // Propagation and rewriting before conversion.
  bool propagate(Linear& c);
  void propagate();
  void setupOccurs();
  void findIntervals();
  bool rewriteAlmostClauses();

  bool convertPbs(bool first_call);

private:
  std::unordered_map<std::string, Var> name_index;  // first index of each name
  void assertUnit(Lit p) {
    if (consistent) consistent = backend.cdcl_backend->enqueue(p);
  }
};

Formula convertToBdd(Linear& c, int max_cost);

}  // namespace pbt
