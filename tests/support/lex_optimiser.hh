// An exact lexicographic weighted partial MaxSAT optimiser for the small formulas of the
// encoder tests, on MiniSat: each level's soft clauses get relaxation variables whose
// weighted sum is bounded by a sequential counter; the bound is lowered until the level
// is unsatisfiable, then fixed at the optimum before the next level. Independent of the
// program's engines, so it can judge their answers.
#pragma once

#include <cstdint>
#include <vector>

#include "wrapper/solver_wrapper.hh"

struct SoftClause {
  LitVector lits;
  XLINT level = 0;
  LINT weight = 1;
};

struct Formula {
  uint64_t top = 0;  // largest variable id used
  XLINT levels = 0;
  std::vector<LitVector> hard;
  std::vector<SoftClause> soft;
};

struct LexResult {
  bool sat = false;
  std::vector<LINT> model;  // indexed by variable id: positive = true
  std::vector<LINT> costs;  // per level: the weight of the violated soft clauses
};

LexResult lex_optimise(const Formula& f);
// The weight of the soft clauses of each level that the model violates.
std::vector<LINT> level_costs(const Formula& f, const std::vector<LINT>& model);
