// The weighted at-most constraint of the core-guided algorithms: sum of weights[i] over
// the true lits[i] <= k. It is translated through a decision diagram by the
// pseudo-Boolean translator, one translator per call, and its clauses land in `set`.
#pragma once

#include "wrapper/literals.hh"

class IDManager;
class BasicClauseSet;

// Releases whatever `set` held (clear_direct), then leaves in it exactly the hard clauses
// of the constraint, over `lits` and fresh variables drawn from `idm` (top_id + 1, ...).
// `lits` and `weights` are parallel; weights are positive. k < 0 leaves only the empty
// clause; k at least the sum of the weights leaves the set empty.
void encode_atmost_pb(IDManager& idm, BasicClauseSet& set, LitVector& lits, LitVector& weights,
                      LINT k);
