// An exact lexicographic weighted partial MaxSAT optimiser for small formulas too large to
// try every assignment of (the encoder's), on MiniSat: each level's soft clauses get
// relaxation variables whose weighted sum is bounded by a sequential counter; the bound
// is lowered until the level is unsatisfiable, then fixed at the optimum before the next
// level. Independent of the program's engines, so it can judge their answers.
#pragma once

#include <vector>

#include "support/small_formula.hh"

struct LexResult {
  bool sat = false;
  std::vector<LINT> model;  // indexed by variable id: positive = true
  std::vector<LINT> costs;  // per level: the weight of the violated soft clauses
};

LexResult lex_optimise(const small_formula::Formula& f);
// The weight of the soft clauses of each level that the model violates.
std::vector<LINT> level_costs(const small_formula::Formula& f, const std::vector<LINT>& model);
