// The two at-most dispatchers: the pseudo-Boolean one chooses the weighted encoding by
// the process-wide code currentEnc, the cardinality one (card_enc.hh) by a
// Card_CNF_Encodings code. A code without an encoding ends the run through tool_abort
// (exit code 5).
#pragma once

#include <cstdint>

#include "encodings/card_enc.hh"
#include "encodings/pb_sorters.hh"
#include "encodings/pbbdds.hh"
#include "encodings/swc.hh"
#include "encodings/warners.hh"
#include "encodings/warners_opt.hh"
#include "wrapper/literals.hh"

// Pseudo-Boolean encoding codes (values of currentEnc); 5 selects the optimised adders too.
enum PB_CNF_Encodings {
  PB_ENC_BDD = 1,
  PB_ENC_SORTERS = 2,
  PB_ENC_WARNERS = 3,
  PB_ENC_WARNERS_OPT = 4,
  PB_ENC_SWC = 6
};

// The pseudo-Boolean encoding code of the dispatcher; encode_atmost_pb sets it.
extern int32_t currentEnc;

// sum(weights[i] * lits[i]) <= k by the encoding of currentEnc. k < 0 adds the empty clause.
template <class IDM, class CSet, class LVec>
void cnf_encode_atmostN(IDM& idm, CSet& set, LVec& lits, LVec& weights, LINT& k) {
  if (k < 0) {
    LitVector empty;
    set.create_clause(empty);
    return;
  }
  switch (static_cast<uint32_t>(currentEnc)) {
    case PB_ENC_BDD:
      PBBDDs::cnf_encode_atmostN(lits, weights, k);
      return;
    case PB_ENC_SORTERS:
      PBSortingNetworks::encode_atmostN(idm, set, weights, lits, k);
      return;
    case PB_ENC_WARNERS:
      WarnersEnc::encode_atmostN(idm, set, lits, weights, k);
      return;
    case PB_ENC_WARNERS_OPT:
    case 5:
      WarnersOptEnc::encode_atmostN(idm, set, lits, weights, k);
      return;
    case PB_ENC_SWC:
      PBSequentialWeightedCounters::encode_atmostN(idm, set, lits, weights, k);
      return;
    default:
      tool_abort("Unimplemented CNF PB encoding option");
  }
}
