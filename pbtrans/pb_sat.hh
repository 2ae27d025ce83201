// The translator's own SAT solver. In the translation path it is a clause database:
// variables are created, clauses added with top-level simplification, units asserted, and
// at the end the top-level units and the remaining problem clauses are exported, all at
// decision level 0. It can also decide its clauses under assumptions with a CDCL search
// (cdcl_solver.cc), which the constraint store's optimisation loop uses. `Solver` is the
// front the constraint store and the clausifier talk to.
#pragma once

#include "pbtrans/core/pb_types.hh"
#include "pbtrans/core/search_core.hh"

namespace pbt {

// One clause block: header (size * 2 + learnt), the literals, and the activity of a
// learnt clause.
class Clause {
  uint32_t header;
  Lit data[1];

  Clause(const vec<Lit>& ps, bool learnt);

public:
  static Clause* create(const vec<Lit>& ps, bool learnt);
  static void release(Clause* c) { xfree(c); }
  int size() const { return (int)(header >> 1); }
  bool learnt() const { return header & 1; }
  Lit& operator[](int i) { return data[i]; }
  Lit operator[](int i) const { return data[i]; }
  float activity() const {
    float a;
    memcpy(&a, (const void*)&data[size()], sizeof a);
    return a;
  }
  void setActivity(float a) { memcpy((void*)&data[size()], &a, sizeof a); }
};

namespace Cdcl {

// Either a literal (odd: 2 * literal code + 1) or a clause pointer (even, null = none).
// In a watch list a literal entry is a binary clause holding its other literal.
class LitClauseUnion {
  intptr_t data;

public:
  LitClauseUnion() : data(0) {}
  static LitClauseUnion ofLit(Lit p) {
    LitClauseUnion u;
    u.data = ((intptr_t)toInt(p) << 1) + 1;
    return u;
  }
  static LitClauseUnion ofClause(Clause* c) {
    LitClauseUnion u;
    u.data = (intptr_t)c;
    return u;
  }
  bool isLit() const { return data & 1; }
  bool isNull() const { return data == 0; }
  Lit lit() const { return Lit::fromInt((int)(data >> 1)); }
  Clause* clause() const { return (Clause*)data; }
  bool operator==(LitClauseUnion o) const { return data == o.data; }
};

struct SolverStats {
  int64_t search_count = 0, decision_count = 0, propagation_count = 0, inspection_count = 0,
          conflict_count = 0;
  int64_t problem_clause_count = 0, problem_literal_count = 0, learnt_clause_count = 0,
          learnt_literal_count = 0;
  int64_t learnt_literals_before_min = 0, learnt_literals_after_min = 0;
  double progress_estimate = 0;
};

// Order of learnt clauses for deletion: long clauses of low activity first; binary ones last.
struct reduceDB_lt {
  bool operator()(Clause* x, Clause* y) const;
};

// The assignment, the activities and the decision order are the shared SearchCore's.
class Solver : public SearchCore {
public:
  vec<Clause*> problem_clauses;
  vec<Clause*> learnt_clauses;
  vec<vec<LitClauseUnion>> watch_lists;  // list of p: clauses watching ~p
  bool consistent = true;
  vec<Lit> trail;
  vec<int> decision_starts;
  vec<LitClauseUnion> reason;
  vec<int> level;
  int root_level = 0;
  int last_simplify_trail = -1;
  int propagation_head = 0;
  vec<char> var_marks;
  vec<Lit> marked_lits, redundancy_stack;  // work areas of conflict analysis
  Clause* binary_conflict;
  SolverStats stats;
  vec<lbool> model;
  int verbosity = 0;

  Solver();
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  int decisionLevel() const { return decision_starts.size(); }

  Var newVar(bool decision_var = true);
  // Simplifies and adds a problem clause; false when the clause set became contradictory.
  // `out` is the stored clause, or null when none was stored (satisfied, tautology, unit).
  bool newClause(const vec<Lit>& ps, bool learnt, Clause*& out);
  bool enqueue(Lit p, LitClauseUnion from = LitClauseUnion());
  Clause* propagate();
  void simplifyDB();
  bool simplify(Clause* c) const;
  void remove(Clause* c, bool just_dealloc = false);
  // Top-level units in variable order, then the problem clauses in store order.
  void exportClauses(vec<Clause*>& clauses, vec<Lit>& units) const;
  // The same set as a DIMACS file; false (nothing written) when the file can not be made.
  bool exportClauses(const char* path) const;

  // Search (cdcl_solver.cc). solve is true when the clauses and the assumptions are
  // satisfiable, with one value per variable in `model`; it ends at decision level 0.
  bool solve(const vec<Lit>& assumptions);
  lbool search(int conflict_budget, int learnt_budget, const SearchParams& params);
  void analyze(Clause* conflict, vec<Lit>& learnt, int& backtrack_level);
  bool removable(Lit p, unsigned abstract_levels);
  void cancelUntil(int level);
  bool assume(Lit p);
  void record(const vec<Lit>& clause);
  void reduceDB();
  double progressEstimate() const;
  void claRescaleActivity();

private:
  void attach(Clause* c);
  void claBump(Clause* c);
  bool locked(Clause* c) const { return reason[var((*c)[0])] == LitClauseUnion::ofClause(c); }
  void printProgressRow(int learnt_budget) const;
};

void removeWatch(vec<LitClauseUnion>& ws, LitClauseUnion elem);

}  // namespace Cdcl

namespace Simp {
class Solver;
}

// The front: holds exactly one back end, the CDCL database or the simplifying solver
// (Simp::Solver in occurrence mode occ_ProblemOnly); every operation tests cdcl_backend first.
class Solver {
public:
  Cdcl::Solver* cdcl_backend;
  Simp::Solver* simp_backend;

  explicit Solver(bool use_cdcl = true);
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  Var newVar();
  void addClause(const vec<Lit>& ps);
  void addUnit(Lit p);
  // The value the back end's search tries first when it decides v; l_Undef: false.
  void setPolarity(Var v, lbool b);
  lbool polarity(Var v) const;
  int nVars() const;
  bool& consistent();
  // The back end's search: true when satisfiable, the model then in the back end.
  bool solve(const vec<Lit>& assumptions);

private:
  SearchCore& searchCore() const;
};

}  // namespace pbt
