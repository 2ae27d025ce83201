// The two at-most dispatchers: the pseudo-Boolean one chooses the weighted encoding by
// the process-wide code currentEnc, the cardinality one by a Card_CNF_Encodings code.
// A code without an encoding ends the run through tool_abort (exit code 5).
#pragma once

#include <cstdint>

#include "encodings/atmost1_encs.hh"
#include "encodings/card_networks.hh"
#include "encodings/pbbdds.hh"
#include "encodings/sort_networks.hh"
#include "wrapper/literals.hh"

// Pseudo-Boolean encoding codes (values of currentEnc).
enum PB_CNF_Encodings {
  PB_ENC_BDD = 1,
  PB_ENC_SORTERS = 2,
  PB_ENC_WARNERS = 3,
  PB_ENC_WARNERS_OPT = 4,
  PB_ENC_SWC = 6
};

enum Card_CNF_Encodings {
  CNF_PAIRWISE = 0xFC01,
  CNF_BDD_EQUIV = 0xFC04,
  CNF_SEQCOUNTER = 0xFC11,
  CNF_SORTING_NETWORK = 0xFC40,
  CNF_CARD_NETWORK = 0xFC41,
  CNF_BITWISE = 0xFC80,
  CNF_LADDER = 0xFC81,
  CNF_TOTALIZER = 0xFC82,
  CNF_MTO = 0xFC84,
  CNF_KMTO = 0xFC88
};

// The pseudo-Boolean encoding code; encode_atmost_pb sets it to PB_ENC_BDD.
extern int32_t currentEnc;

// Writes "ERROR: " and the message on standard error and ends the run with exit code 5.
// Standard error, not standard output: the latter carries the solution.
[[noreturn]] void tool_abort(const char* message);

// sum(weights[i] * lits[i]) <= k by the encoding of currentEnc. k < 0 adds the empty clause.
template <class IDM, class CSet, class LVec>
void cnf_encode_atmostN(IDM& idm, CSet& set, LVec& lits, LVec& weights, LINT& k) {
  if (k < 0) {
    LitVector empty;
    set.create_clause(empty);
    return;
  }
  switch ((uint32_t)currentEnc) {
    case PB_ENC_BDD:
      PBBDDs::cnf_encode_atmostN(lits, weights, k);
      return;
    default:
      // The sorter, adder and weighted-counter encodings are not part of this build.
      tool_abort("Unimplemented CNF PB encoding option");
  }
}

// At most k of lits by the encoding `code`; each encoding handles its own trivial cases.
template <class IDM, class CSet, class LVec>
void cnf_encode_atmostN(IDM& idm, CSet& set, LVec& lits, LINT k, Card_CNF_Encodings code) {
  switch (code) {
    case CNF_PAIRWISE:
      if (k != 1) tool_abort("Unimplemented exponential CNF encoding option");
      pairwise_encode_atmost1(idm, set, lits);
      return;
    case CNF_SEQCOUNTER:
      if (k != 1) tool_abort("Unimplemented CNF encoding option");  // counter for k > 1: not built
      seqcounter_encode_atmost1(idm, set, lits);
      return;
    case CNF_SORTING_NETWORK:
      SortingNetworks::encode_atmostN(idm, set, lits, k);
      return;
    case CNF_CARD_NETWORK:
      CardinalityNetworks::encode_atmostN(idm, set, lits, k);
      return;
    case CNF_BITWISE:
      if (k != 1) tool_abort("Unavailable bitwise CNF encoding option");
      bitwise_encode_atmost1(idm, set, lits);
      return;
    case CNF_LADDER:
      if (k != 1) tool_abort("Unavailable ladder CNF encoding option");
      ladder_encode_atmost1(idm, set, lits);
      return;
    default:
      // Includes the decision-diagram and totalizer codes, whose encodings are not built.
      tool_abort("Unimplemented CNF encoding option");
  }
}
