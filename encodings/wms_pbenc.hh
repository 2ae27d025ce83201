// The weighted at-most constraint of the core-guided algorithms: sum of weights[i] over
// the true lits[i] <= k. It is translated through a decision diagram by the
// pseudo-Boolean translator, one translator per call, and its clauses land in `set`.
#pragma once

#include "wrapper/literals.hh"

#include <cstdint>

class IDManager;
class BasicClauseSet;

// The pseudo-Boolean encoding code that encode_atmost_pb uses: PB_ENC_BDD (1), the
// translator's decision diagrams. Nothing in the program changes it; the tests run the
// engines under every other code of the pseudo-Boolean dispatcher.
extern int32_t pb_encoding;

// Releases whatever `set` held (clear_direct), then leaves in it exactly the hard clauses
// of the constraint, over `lits` and fresh variables drawn from `idm` (top_id + 1, ...).
// `lits` and `weights` are parallel; weights are positive. k < 0 leaves only the empty
// clause; k at least the sum of the weights leaves the set empty.
void encode_atmost_pb(IDManager& idm, BasicClauseSet& set, LitVector& lits, LitVector& weights,
                      LINT k);
