// The cardinality dispatcher: at most k of a literal vector by the encoding that a
// Card_CNF_Encodings code names. A code without an encoding, or a k that the chosen
// at-most-one encoding cannot take, ends the run through tool_abort (exit code 5).
#pragma once

#include "encodings/atmost1_encs.hh"
#include "encodings/bdd_equiv.hh"
#include "encodings/card_networks.hh"
#include "encodings/seq_counter.hh"
#include "encodings/sort_networks.hh"
#include "encodings/totalizers.hh"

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

// Writes "ERROR: " and the message on standard error and ends the run with exit code 5.
// Standard error, not standard output: the latter carries the solution.
[[noreturn]] void tool_abort(const char* message);

// At most k of lits by the encoding `code`; each encoding handles its own trivial cases.
template <class IDM, class CSet, class LVec>
void cnf_encode_atmostN(IDM& idm, CSet& set, LVec& lits, LINT k, Card_CNF_Encodings code) {
  switch (code) {
    case CNF_PAIRWISE:
      if (k != 1) tool_abort("Unimplemented exponential CNF encoding option");
      pairwise_encode_atmost1(idm, set, lits);
      return;
    case CNF_BDD_EQUIV:
      BDDEquiv::encode_atmostN(idm, set, lits, k);
      return;
    case CNF_SEQCOUNTER:
      if (k == 1) seqcounter_encode_atmost1(idm, set, lits);
      else seqcounter_encode_atmostN(idm, set, lits, k);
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
    case CNF_TOTALIZER:
      to_encode_atmostN(idm, set, lits, k);
      return;
    case CNF_MTO:
      mto_encode_atmostN(idm, set, lits, k);
      return;
    case CNF_KMTO:
      kmto_encode_atmostN(idm, set, lits, k);
      return;
  }
  tool_abort("Unimplemented CNF encoding option");
}
