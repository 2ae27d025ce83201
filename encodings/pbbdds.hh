// Weighted at-most constraints through the pseudo-Boolean translator (decision diagrams,
// falling back to sorters and adders for constraints whose diagram would be too big). The translator slot holds one PbCons between initialize and finalize.
#pragma once

#include "pbtrans/pb_cons.hh"
#include "wrapper/literals.hh"

class PBBDDs {
public:
  static PbCons* translator;

  static void initialize() { translator = new PbCons(); }

  // Hands the constraint sum(weights[i] * lits[i]) <= k to the translator; no clause yet.
  template <class LVec>
  static void cnf_encode_atmostN(LVec& lits, LVec& weights, LINT& k) {
    if (translator == nullptr) translator = new PbCons();
    translator->add_pb_constraint(lits, weights, k, PB_LE);
  }

  // Translates the held constraint into `set` with fresh ids from `idm` and empties the
  // slot.
  template <class IDM, class CSet>
  static void finalize(IDM& idm, CSet& set) {
    if (translator == nullptr) return;
    translator->transform_pb_constraints(idm, set, CONVERT_MIXED);
    delete translator;
    translator = nullptr;
  }
};
