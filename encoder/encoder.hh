// The upgradability encoder: turns one CUDF problem (units handed over stanza by
// stanza, then the request lines) into hard clauses plus one level of weighted soft
// clauses per criterion, sends them to a SolverWrapper, solves, and prints the chosen
// installation as a CUDF solution block.
//
// Order of a run: constructor (calls the wrapper's init), settings and set_lexicographic,
// add_unit per stanza, add_install / add_remove / add_upgrade per request line, then
// encode() and solution(). print_solution() prints at most once per run; it may also be
// called from the signal path at any moment.
//
// Candidates of a name: when the name has feature variables (a key of feature_versions)
// they are its feature versions (a package of a provided name counts as a provider of
// its own name and version); otherwise its needed units. The same rule decides the
// candidates in clauses and in the interval chains, so an interval variable always
// means "some (no) candidate in the range is installed".
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "encoder/not_removed.hh"
#include "encoder/variables.hh"
#include "frontend/common_types.hh"
#include "frontend/criteria.hh"
#include "frontend/document_sink.hh"
#include "wrapper/solver_wrapper.hh"

class Encoder : public DocumentSink {
public:
  Encoder(SolverWrapper<void*>& solver, IDManager& id_manager);
  ~Encoder() override;

  // --- intake (while the document is read) ---
  // Exits with code 1 when the (name, version) pair was already given by another stanza.
  void add_unit(InstallableUnit* unit) override;
  void add_install(const std::vector<PackageVersions>& list) override;
  void add_remove(const std::vector<PackageVersions>& list) override;
  void add_upgrade(const std::vector<PackageVersions>& list) override;
  void expect_bytes(size_t bytes) override;
  // `properties` are the names the criteria registered, the same the reader gets: the
  // length of every unit's size and attribute arrays.
  void set_lexicographic(const std::vector<Objective>& criteria, const PropertyNames& properties);
  const std::vector<Objective>& get_lexicographic() const { return objectives; }

  // --- driver ---
  void encode();
  bool solution();
  // Why the solution is printed, which decides what "no model" means: the solve ended
  // (the problem is unsatisfiable), a signal interrupted the run, or the run failed.
  enum class Ending { FINISHED, INTERRUPTED, FAILED };
  // Prints the solution block when the wrapper holds a model; otherwise "FAIL" and, after
  // a finished solve, "no solution (UNSAT)", after a signal "interrupted before a solution
  // was found", after a failure nothing more. At most once per run. Writes the block
  // whole under standard_output_lock(), which it takes itself (a caller may hold it).
  void print_solution(Ending ending = Ending::FINISHED);

  // --- queries ---
  uint32_t get_package_version_variable(const PackageVersion& pv) const;  // unit variable or 0
  uint32_t get_feature_variable(const PackageVersion& pv) const;          // feature variable or 0
  bool find_latest_installed_version_in_original_problem(const Name& name, unsigned& version) const;
  bool latest_installed_feature_version(const Name& name, unsigned& version) const;
  void add_providers(const PackageVersion& pv, VariableSet& out) const;
  void add_providers(const PackageVersions& pvs, VariableSet& out) const;

  // --- steps of encode(), public so that tests can drive them ---
  void refine_upgrade_request();
  void slice();
  void encode_provides();
  void encode_depends(const InstallableUnit* unit);
  void encode_conflicts(const InstallableUnit* unit);
  void encode_recommends(const InstallableUnit* unit);
  void encode_package_self_conflict(const InstallableUnit* unit, const PackageVersions& conflict);
  void conflict_all(const unsigned& var, const VariableSet& others);
  void atmost_1(const Name& name, unsigned version);
  void atmost_1_feature(const Name& name, unsigned version);
  void request_to_clause(const PackageVersions& pvs, LitVector& clause);
  void disable_to_term(const PackageVersions& pvs, LitVector& term);
  void encode_upgrade();
  void encode_request_remove();
  void assert_not_removed();
  void encode_lexicographic();
  void process_interval_variables();
  void encode_edges();

  // --- the solution checker and the valuation scores (solution_check.cc) ---
  // A valuation is a model as the wrapper returns it: entry v positive when v is true.
  typedef std::vector<LINT> Valuation;
  // Forces the encoded problem to exactly the installation in solution_to_check (unit
  // clauses) and reports on standard error whether the back end finds it consistent.
  void check_solution();
  // The unit is needed and its variable is true.
  bool is_installed(const InstallableUnit* unit, const Valuation& valuation) const;
  // Some provider of the feature is installed in the input, needed or not.
  bool is_installed_feature(const PackageVersion& pv) const;
  // Some needed provider of the feature is true in the valuation.
  bool is_installed_feature(const PackageVersion& pv, const Valuation& valuation) const;
  bool is_any_installed_feature(const Name& name, version_operators::Operator op, unsigned v,
                                const Valuation& valuation) const;
  // The constraint is met by the valuation.
  bool is_any_installed(const PackageVersions& pvs, const Valuation& valuation) const;
  // Counts over the names of units_by_name ("-" measures are negative).
  int32_t new_score(const Valuation& valuation) const;
  int32_t removed_score(const Valuation& valuation) const;
  int32_t changed_score(const Valuation& valuation) const;
  int32_t notuptodate_score(const Valuation& valuation) const;
  int32_t recommends_score(const Valuation& valuation) const;
  // The names of units_by_name with some unit installed in the input exactly when
  // was_installed holds, and with none or some installed in the valuation the other way.
  int32_t count_names_turned(const Valuation& valuation, bool was_installed) const;
  // "removed (R),not up-to-date (U),recommends (C),new (N)", no line end.
  void print_valuation(std::ostream& out, const Valuation& valuation) const;
  void paranoid_score(const Valuation& valuation) const;  // "score[C,CH]" on standard error
  void trendy_score(const Valuation& valuation) const;    // "trendy score[R,U,C,N]" likewise

  // --- alternative criteria encodings and queries (old_encodings.cc) ---
  // One soft clause of weight 1 per name of needed_units_by_name, at `level`; sign true
  // for "+". Each counts names, where the criteria encoding above counts versions.
  void encode_new_old(XLINT level, bool sign);
  void encode_removed_old(XLINT level, bool sign);
  void encode_changed_old(XLINT level, bool sign);
  // The depends, conflicts and (when enabled) recommends of one unit.
  void encode(const InstallableUnit* unit);
  // The unit excludes every candidate of the constraint.
  void encode_not_self_conflict(const InstallableUnit* unit, const PackageVersions& conflict);
  void requests_to_clause(std::vector<PackageVersions>::const_iterator first,
                          std::vector<PackageVersions>::const_iterator last, LitVector& clause);
  // Over the units installed in the input: 1 each for COUNT, the size at `index` for SUM
  // (0 without a size array), 0 for any other function.
  int64_t count_installed_weight(const std::vector<InstallableUnit*>& units, AGGREGATE_FUNCTION f,
                                 unsigned long index) const;
  bool is_any_installed_package(const std::vector<InstallableUnit*>& units) const;
  // The highest needed version of the name installed in the input (the list is ascending
  // once encode has sorted it).
  bool latest_installed_package_version(const Name& name, unsigned& v) const;
  void to_versions(const std::vector<InstallableUnit*>& units, std::vector<unsigned>& versions) const;
  LINT get_top(const Objective&) const { return 0; }
  LINT get_top(const std::vector<Objective>&) const { return 1; }

  // --- state; main assigns the settings among it (edges_enabled, interval_threshold,
  // not_removed_enabled, output_stream) before the document is read ---
  uint32_t needed_count = 0;
  int32_t needed_limit = 2147483647;
  std::vector<Objective> objectives;
  size_t size_count_ = 0, attr_count_ = 0;  // entries of every unit's sizes and attrs
  std::ostream* output_stream = nullptr;  // null: standard output
  bool solving_enabled = true;
  SolverWrapper<void*>& solver;
  IDManager& id_manager;
  PackageVersionVariables package_version_variables;  // units
  PackageVersionVariables feature_variables;          // provided feature versions
  IntervalVariables interval_variables;
  bool print_valuation_enabled = false;
  uint32_t edges_enabled = 0;
  bool recommends_enabled = false;
  uint32_t interval_threshold = 3;
  bool solution_printed = false;
  std::vector<LitVector> recommend_clauses;
  // Iterated: its order (the library's, for this hash and insertion sequence) is part of
  // the clause order. Nodes come from unit_nodes_, which must outlive it.
  Arena unit_nodes_;
  std::unordered_map<Name, UnitList, NameHash, std::equal_to<Name>,
                     ArenaAllocator<std::pair<const Name, UnitList>>>
      units_by_name;
  NameMap<UnitList> needed_units_by_name;
  ProvideTable provided;  // the provides of every unit, by provided name and by key
  NameMap<VersionList> feature_versions;
  VersionSet needed_features;
  NameMap<uint32_t> highest_installed;
  NameMap<uint32_t> lowest_installed;
  std::unordered_set<PackageVersions, hash_package_versions, eq_package_versions> install_requests;
  // keep: version / keep: package of installed units. They hold the package itself, not
  // whatever provides its name, so they are kept apart from the install requests.
  std::vector<PackageVersions> keep_requests;
  std::vector<PackageVersions> upgrade_requests;
  std::vector<PackageVersions> remove_requests;
  bool not_removed_enabled = false;
  NotRemoved not_removed;
  bool latest_needed = false;
  bool check_mode = false;
  const VersionSet* solution_to_check = nullptr;

private:
  static constexpr size_t kFewVersions = 16;
  // Past this many needed versions of a name that each conflict with the name, the
  // self-conflicts keep only their upper parts (see encode_package_self_conflict).
  static constexpr size_t kOneSidedSelfConflicts = 1000;
  NameMap<bool> every_version_conflicts_;
  bool every_version_conflicts(const Name& name, const UnitList& list);
  PairIndex unit_keys_;  // (name, version) of the units of names with many versions

  // The candidate list of a name (see the header comment). `intervals` says whether an
  // interval variable may stand for a range of it: only when the list is the one the
  // chains of the name will use.
  struct Candidates {
    Name name;
    bool feature = false;
    bool intervals = true;
    const UnitList* units = nullptr;
    const VersionList* versions = nullptr;
    size_t size() const { return units ? units->size() : versions ? versions->size() : 0; }
    uint32_t version(size_t i) const { return units ? (*units)[i]->version : (*versions)[i]; }
  };
  Candidates candidates_of(const Name& name) const;
  Candidates package_candidates(const Name& name) const;
  LINT candidate_var(const Candidates& c, size_t i) const;
  bool feature_mode(const Name& name) const { return feature_versions.count(name) != 0; }
  bool is_provided(const Name& name) const { return provided.count(name); }

  bool require_up_to_clause(const Candidates& c, unsigned a, LitVector& clause);
  bool require_down_to_clause(const Candidates& c, unsigned a, LitVector& clause);
  bool disable_up_to_term(const Candidates& c, unsigned a, LitVector& term);
  bool disable_down_to_term(const Candidates& c, unsigned a, LitVector& term);
  bool range_to_literals(const Candidates& c, unsigned a, bool up, bool disable, LitVector& out);

  void add_own_provides();
  void handle_provides(InstallableUnit* unit);
  void handle_keep(InstallableUnit* unit);
  void encode_universe_and_requests();
  void encode_body();

  // slicing
  void need(InstallableUnit* unit);
  void need(const PackageFormula& formula);
  void need(const PackageVersions& pvs);
  void need_packages(const Name& name, version_operators::Operator op, unsigned version);
  void need_features(const Name& name, version_operators::Operator op, unsigned version);
  void need_feature(const PackageVersion& pv);
  void need_latest(const Name& name);
  void slice_changed();
  void slice_up();
  void slice_down();
  void slice_rewards();
  void slice_measures();
  const Objective* first_with_set(PACKAGE_SET set) const;

  // criteria
  void soft(LINT lit, XLINT level, LINT weight);
  void soft(LINT a, LINT b, XLINT level, LINT weight);
  void unit_rule(const InstallableUnit* u, XLINT level, bool sign, AGGREGATE_FUNCTION f, int64_t size);
  int64_t size_of(const InstallableUnit* u, int64_t size) const;
  LINT fresh() { return static_cast<LINT>(++id_manager.top_id); }
  void encode_solution_set(XLINT level, bool sign, AGGREGATE_FUNCTION f, int64_t size);
  void encode_changed(XLINT level, bool sign, AGGREGATE_FUNCTION f, int64_t size);
  void encode_new(XLINT level, bool sign, AGGREGATE_FUNCTION f, int64_t size);
  void encode_removed(XLINT level, bool sign, AGGREGATE_FUNCTION f, int64_t size);
  void encode_up(XLINT level, bool sign, AGGREGATE_FUNCTION f, int64_t size);
  void encode_down(XLINT level, bool sign, AGGREGATE_FUNCTION f, int64_t size);
  // "Some version of the name stays" (stays) or "no version stays": a literal whose truth
  // forces it, over the name's needed units.
  LINT name_literal(const Name& n, const UnitList& units, bool stays);
  class SetMembers;
  void encode_aligned(XLINT level, bool sign, PACKAGE_SET set, int64_t attr1, int64_t attr2);
  void encode_aligned_reward(XLINT level, const std::vector<std::string>& seconds,
                             std::unordered_map<std::string, std::vector<LINT>>& groups);
  void encode_unsat_recommends(XLINT level, bool sign, PACKAGE_SET set);
  void encode_not_up_to_date(XLINT level, bool sign);
  void encode_set_not_up_to_date(XLINT level, bool sign, PACKAGE_SET set);

  // interval chains
  void chain_require_up(const Name& n, const VersionList& points);
  void chain_require_down(const Name& n, const VersionList& points);
  void chain_disable_up(const Name& n, const VersionList& points);
  void chain_disable_down(const Name& n, const VersionList& points);

  void write_solution(Ending ending);

  // old_encodings.cc: a unit of the name installed in the input (needed or not), and one
  // literal for "some / no unit of the package itself is installed".
  bool installed_in_input(const Name& name) const;
  LINT some_unit_literal(const Name& name, const UnitList& units);
  LINT no_unit_literal(const Name& name, const UnitList& units);

};
