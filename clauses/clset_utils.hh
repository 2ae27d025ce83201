// Renumbering the variables of a clause collection through a map, and exporting a
// clause collection into a clause store that numbers its own variables. These work on a
// second, compact clause form (32-bit literals) and on two abstract interfaces that a
// user of the utilities implements. Variable numbers are kept in 64 bits in the maps;
// a number that does not fit the 32-bit clause form ends the run (exit code 2) with a
// message instead of being narrowed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "wrapper/id_manager.hh"
#include "wrapper/solver_wrapper.hh"

// Hash of an integer: the value itself.
struct IntHash {
  template <class T>
  std::size_t operator()(T v) const {
    return static_cast<std::size_t>(v);
  }
};
struct IntEqual {
  template <class T>
  bool operator()(T a, T b) const {
    return a == b;
  }
};

template <class K, class H, class E>
using StdSet = std::unordered_set<K, H, E>;

// Clauses of signed 32-bit literals (a variable or its negation).
typedef std::vector<int32_t> Clause32;
typedef std::vector<Clause32*> ClauseSet;
// Variable renumbering, 64 bits wide on both sides.
typedef std::unordered_map<LINT, LINT, IntHash, IntEqual> VarIdMap;

// An opaque handle of a clause in a CNFStore, hashed by its address.
typedef void* ClHandle;
struct ClHandleHash {
  std::size_t operator()(ClHandle h) const { return reinterpret_cast<std::size_t>(h); }
};
typedef std::unordered_set<ClHandle, ClHandleHash> ClHandleSet;

// A source of clauses: its clauses, the external number of each of its variables, and
// optionally a set that collects the handles of the exported clauses.
class ClSetExporter {
public:
  virtual ~ClSetExporter() {}
  virtual const ClauseSet& clauses() = 0;
  virtual int32_t external_id(int32_t var) = 0;
  virtual ClHandleSet* handles() { return nullptr; }
};

// A clause store with its own variable numbering.
class CNFStore {
public:
  virtual ~CNFStore() {}
  virtual int32_t new_var() = 0;
  virtual ClHandle add_clause(const Clause32& lits) = 0;
};

class ClauseSetUtils {
public:
  // Gives every variable of cs that is in neither s2 nor m a fresh id from idm
  // (top_id + 1, advancing top_id), stored in m at full width. Variables are visited
  // clause by clause, literal by literal; s1 is not consulted.
  static void map_var_ids(ClauseSet& cs, IDManager& idm, StdSet<int, IntHash, IntEqual>& s1,
                          StdSet<int, IntHash, IntEqual>& s2, VarIdMap& m);

  // Renumbering through two maps is not available: ends the run (exit code 2) with a
  // message.
  [[noreturn]] static void map_var_ids(ClauseSet& cs, IDManager& idm,
                                       StdSet<int, IntHash, IntEqual>& s, VarIdMap& m1,
                                       VarIdMap& m2);

  // Removes from m the entry of every variable of cs, except, when all is false, those
  // in s1. idm and s2 are not consulted.
  static void unmap_var_ids(ClauseSet& cs, IDManager& idm, StdSet<int, IntHash, IntEqual>& s1,
                            StdSet<int, IntHash, IntEqual>& s2, VarIdMap& m, bool all);

  // Copies every clause of the exporter into the store: an external number met for the
  // first time gets a new store variable (remembered in m), so equal numbers map to one
  // store variable across all clauses. The handle of each added clause goes into the
  // exporter's handle set, when it has one.
  static void export_cnf(ClSetExporter& exporter, CNFStore& store, VarIdMap& m);
};
