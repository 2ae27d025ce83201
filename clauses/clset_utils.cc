/*
 * Renumbers variables of 32-bit clause lists through 64-bit maps and copies an exporter's clauses
 * into a store. Mapping and unmapping change only the map (and the id counter), not the clauses;
 * the export fills its own map, keyed by external numbers, as it goes. A number out of range ends
 * the run through fail.
 */
#include "clauses/clset_utils.hh"

#include <cstdio>
#include <limits>

#include "util/run_control.hh"

namespace {

[[noreturn]] void fail(const char* message) {
  fprintf(stderr, "ERROR: %s\n", message);
  fflush(stderr);
  end_run(2);
}

// The variable of a 32-bit literal, in 64 bits (so the most negative literal has one).
LINT var64(int32_t l) { return static_cast<LINT>(var_of(l)); }

bool fits32(LINT v) { return v > 0 && v <= std::numeric_limits<int32_t>::max(); }

}  // namespace

void ClauseSetUtils::map_var_ids(ClauseSet& cs, IDManager& idm, StdSet<int, IntHash, IntEqual>&,
                                 StdSet<int, IntHash, IntEqual>& s2, VarIdMap& m) {
  for (const Clause32* c : cs)
    for (int32_t l : *c) {
      LINT v = var64(l);
      // Literal -2^31 has variable 2147483648, which no int set can hold, so the range test must
      // precede the cast.
      if (fits32(v) && s2.count(static_cast<int>(v))) continue;
      if (m.count(v)) continue;
      if (idm.top_id >= static_cast<uint64_t>(std::numeric_limits<LINT>::max()))
        fail("variable ids exhausted while renumbering a clause set");
      // top_id is the last id taken: from 10, the next new variable gets 11.
      m[v] = static_cast<LINT>(++idm.top_id);
    }
}

void ClauseSetUtils::map_var_ids(ClauseSet&, IDManager&, StdSet<int, IntHash, IntEqual>&, VarIdMap&,
                                 VarIdMap&) {
  fail("renumbering a clause set through two variable maps is not available");
}

void ClauseSetUtils::unmap_var_ids(ClauseSet& cs, IDManager&, StdSet<int, IntHash, IntEqual>& s1,
                                   StdSet<int, IntHash, IntEqual>&, VarIdMap& m, bool all) {
  for (const Clause32* c : cs)
    for (int32_t l : *c) {
      LINT v = var64(l);
      if (!all && fits32(v) && s1.count(static_cast<int>(v))) continue;
      m.erase(v);
    }
}

void ClauseSetUtils::export_cnf(ClSetExporter& exporter, CNFStore& store, VarIdMap& m) {
  Clause32 built;
  for (const Clause32* c : exporter.clauses()) {
    for (int32_t l : *c) {
      LINT v = var64(l);
      if (!fits32(v)) fail("exported clause has a literal outside the 32-bit range");
      // The map works on variables; the sign returns at the push. Literal -5 with external number
      // 12 and store variable 3 becomes -3.
      LINT e = exporter.external_id(static_cast<int32_t>(v));
      LINT mapped;
      auto it = m.find(e);
      if (it == m.end()) {
        mapped = store.new_var();
        m[e] = mapped;
      } else {
        mapped = it->second;
      }
      // A store variable must fit the 32-bit clause form: never narrowed silently.
      if (!fits32(mapped)) fail("clause store variable outside the 32-bit range");
      built.push_back(static_cast<int32_t>(signed_lit(static_cast<ULINT>(mapped), l < 0)));
    }
    ClHandle h = store.add_clause(built);
    if (ClHandleSet* hs = exporter.handles()) {
      // An empty set without buckets also enters (0 >= 0) and asks for 9; 20 handles in 10 buckets
      // ask for 161.
      if (hs->size() >= 2 * hs->bucket_count()) {
        fprintf(stderr, "Resizing a T set \n");
        hs->rehash(hs->empty() ? 9 : 8 * hs->size() + 1);
      }
      hs->insert(h);
    }
    // The buffer is shared by all clauses, so leftover literals would join the next one.
    built.clear();
  }
}
