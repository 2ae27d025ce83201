#include "encodings/wms_pbenc.hh"

#include "clauses/clause_set.hh"
#include "encodings/pbenc.hh"
#include "wrapper/id_manager.hh"

int32_t pb_encoding = PB_ENC_BDD;

void encode_atmost_pb(IDManager& idm, BasicClauseSet& set, LitVector& lits, LitVector& weights,
                      LINT k) {
  set.clear_direct();
  currentEnc = pb_encoding;
  PBBDDs::initialize();
  cnf_encode_atmostN(idm, set, lits, weights, k);
  // Only the decision-diagram translator holds a constraint until finalize; with k < 0
  // the dispatcher wrote the empty clause and the translator converts nothing.
  if (currentEnc == PB_ENC_BDD) {
    PBBDDs::finalize(idm, set);
  } else {
    delete PBBDDs::translator;
    PBBDDs::translator = nullptr;
  }
  if (currentEnc == PB_ENC_SORTERS) PBSortingNetworks::finalize();
}
