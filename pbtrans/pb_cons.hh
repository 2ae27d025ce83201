// PbCons carries one pseudo-Boolean constraint over the system's 64-bit literals into the
// translator and brings the resulting clauses back into a clause set, renumbered onto
// fresh ids of the caller's IDManager. One object per constraint: construct,
// add_pb_constraint, transform_pb_constraints once, destroy. The translator itself stays
// behind this header: only the system's own types appear here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "wrapper/id_manager.hh"
#include "wrapper/literals.hh"

enum pb_inequality { PB_LT = 0, PB_LE = 1, PB_EQ = 2, PB_GE = 3, PB_GT = 4 };

// Conversion strategy handed to the translator: sorting networks, adders, decision
// diagrams, or diagrams falling back to sorters and then adders when they grow too big.
enum ConvertT { CONVERT_SORTERS = 0, CONVERT_ADDERS = 1, CONVERT_BDD = 2, CONVERT_MIXED = 3 };

class PbCons {
public:
  PbCons();
  ~PbCons();
  PbCons(const PbCons&) = delete;
  PbCons& operator=(const PbCons&) = delete;

  // sum of coefs[i] * lits[i] <relation> bound. Each program literal becomes a translator
  // variable of its own, named "x" and the literal's decimal value (so 17 and -17 are two
  // variables, each standing for its literal). Coefficient sums beyond the 64-bit range
  // end the run ("ERROR! Too large constants encountered in constraint.", exit code 1).
  void add_pb_constraint(const LitVector& lits, const LitVector& coefs, LINT bound,
                         pb_inequality relation);

  // Translates the constraints and adds the clauses to `clause_set` as hard clauses,
  // top-level units first, fresh ids (top_id + 1, ...) in order of first appearance.
  // Returns false when the constraints are unsatisfiable; the set then also receives the
  // empty clause, so it never silently lacks the contradiction.
  template <class IDM, class CSet>
  bool transform_pb_constraints(IDM& id_manager, CSet& clause_set, ConvertT convert_kind) {
    var_count_at_transform = (int64_t)id_manager.top_id;
    bool r = transform(convert_kind);
    add_clauses(id_manager, clause_set);
    var_to_literal.clear();
    return r;
  }

  template <class IDM, class CSet>
  void add_clauses(IDM& id_manager, CSet& clause_set) {
    std::vector<LitVector> clauses;
    uint64_t top = id_manager.top_id;
    export_clauses(top, clauses);
    id_manager.top_id = top;
    for (LitVector& cl : clauses) add_clause(clause_set, cl, clause_set.top_weight);
  }

  // Adds one program clause with `weight` added to the weight a new clause starts from
  // (0), capped at the set's top weight; a clause the registry already holds is only
  // inserted.
  template <class CSet>
  static void add_clause(CSet& clause_set, LitVector& lits, LINT weight) {
    normalise(lits);
    if (auto existing = clause_set.registry->lookup(lits)) {
      clause_set.insert_clause(existing);
      return;
    }
    auto c = clause_set.registry->find_or_create(lits);
    clause_set.insert_clause(c);
    clause_set.set_cl_weight(c, 0);
    LINT raised;
    if (__builtin_add_overflow(c->weight, weight, &raised) || raised > clause_set.top_weight)
      raised = clause_set.top_weight;
    c->weight = raised;
    if (raised == clause_set.top_weight) clause_set.n_hard++;
  }

  // Normalises a clause (normalise_clause); a literal next to its negation is reported on
  // standard error ("Vacuously SAT cl: ") and kept.
  static void normalise(LitVector& lits);

  static int get_inequality_id(pb_inequality relation);
  static std::string int_to_string(LINT value);
  static int string_to_int(const std::string& text);

  int64_t top_at_transform() const { return var_count_at_transform; }

  // Debug print of a clause set as weighted CNF: "p wcnf <top id> <clauses> <top weight>",
  // then per clause of weight above 0 its weight (capped) and literals, ending in "0".
  // Written to standard error unless another stream is given.
  template <class IDM, class CSet>
  static void show_formula(IDM& id_manager, CSet& clause_set, std::ostream& out = std::cerr) {
    out << "p wcnf " << id_manager.top_id << " " << clause_set.size() << " "
        << clause_set.top_weight << "\n";
    for (auto c : clause_set) {
      if (c->weight <= 0) continue;
      out << std::min(c->weight, clause_set.top_weight) << " ";
      for (LINT l : c->lits) out << l << " ";
      out << "0\n";
    }
  }

private:
  struct Engine;

  bool transform(ConvertT convert_kind);
  // Simplifies the translator's database and maps its top-level units, then its clauses,
  // onto program literals, drawing fresh ids from `top_id`. An inconsistent database adds
  // the empty clause at the end.
  void export_clauses(uint64_t& top_id, std::vector<LitVector>& out);

  IDManager own_id_manager;
  Engine* engine;
  // Translator variable -> program literal (64 bits), 0 for none yet. Dense: translator
  // variables count from 0.
  std::vector<LINT> var_to_literal;
  int64_t var_count_at_transform = 0;
};
