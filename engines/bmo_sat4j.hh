// The level driver of mode "sat4j": each level becomes one OPB file (all hard clauses,
// the soft clauses of this and the earlier levels with a fresh blocking variable each,
// this level's objective, and an equality fixing each earlier level's result), solved by
// sat4j run through java; the driver reads sat4j's model and computes the level's cost
// itself. One wall-clock budget (--timeout-exact) covers all levels; a sat4j run still
// going a few seconds past it is stopped. Used up before any level is solved, the budget
// leaves the status undecided: the run reports that as interrupted.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engines/bmo_ext.hh"

class ToolTempFile;
class BMOSat4j;

// One level solved by one sat4j run over the level's file.
class Sat4jLevel : public LevelAlgorithm {
public:
  Sat4jLevel(BMOSat4j& driver, unsigned long level) : driver(&driver), level(level) {}
  uint8_t solve() override;
  LINT level_cost() const override { return result; }
  // A model sat4j did not prove optimal (its time ran out) still fixes the level at its
  // own cost, which the equality of the next files keeps.
  bool proven_optimal() const override { return proved; }
  void level_model(uint64_t nvars, std::vector<bool>& bits) const override;

private:
  BMOSat4j* driver;
  unsigned long level;
  int64_t result = 0;
  bool proved = false;
};

class BMOSat4j : public BMOSolv {
public:
  BMOSat4j(IDManager& ids, MSClauses& hard, std::vector<MSClauses>& soft,
           std::vector<MSWeights>& weights, const EngineOptions& options);

  bool solve() override;
  void copy_soft() override {}
  void copy_hard() override {}
  void dump_clause(std::ostream&, MSClause*, long, long) override {}
  void dump_formula(unsigned long level, char* path) override;

  // "cl: " and the literals; a debugging aid.
  virtual void dump_clause(std::ostream& out, MSClause* clause);
  // One clause as an OPB constraint, relaxed by the variable relax when it is not 0.
  virtual void dump_clause(std::ostream& out, MSClause* clause, long long relax);
  // The equality that fixes an earlier level's result.
  virtual void dump_constraint(std::ostream& out, unsigned long level);

  // Writes the level's file, runs sat4j and returns the level's result: its cost,
  // kUnsat, or kNoAnswer.
  int64_t run_sat4j(const std::string& out_path, const std::string& in_path, unsigned long level);
  int64_t get_sat4j_result(const std::string& out_path, unsigned long level);
  // The literals of a "v " line (without the prefix) as MiniSat literal codes of the
  // problem's own variables; false on a malformed line or a variable above top_id.
  bool parse_sat4j_model(const std::string& line, std::vector<uint32_t>& codes);
  int64_t calc_sat4j_optimum(unsigned long level, const std::vector<uint32_t>& codes);

  static constexpr int64_t kUnsat = INT64_MIN;
  static constexpr int64_t kNoAnswer = INT64_MAX;

  std::vector<std::vector<int64_t>> level_blocking_vars;
  std::vector<int64_t> level_results;
  bool out_of_time = false;
  uint64_t orig_hard_count;
  // Whether sat4j proved the last answer it gave optimal ("s OPTIMUM FOUND", or
  // "s SATISFIABLE" for a file without objective); a time-limited model is not.
  bool last_answer_proved = false;
  // Whether sat4j's last output held a status line ("s ..."): a run without one did not
  // answer at all (java missing its heap or the class, a crash).
  bool last_answer_seen = false;
  std::string last_first_line;  // the first line of sat4j's last output, for messages

protected:
  LevelAlgorithm& start_level(uint64_t level) override;
  void fix_level(uint64_t level, LevelAlgorithm& solved) override;
  LevelAlgorithm& start_without_levels() override;
  bool level_time_left() override { return !out_of_time; }

private:
  friend class Sat4jLevel;
  ToolTempFile* out_file_ = nullptr;  // sat4j's answer file while solve runs
  ToolTempFile* in_file_ = nullptr;   // the level's OPB file while solve runs
  std::unique_ptr<Sat4jLevel> level_run;
  // The level's result; proved tells whether it is proven optimal. A level past the last
  // is the problem without levels.
  int64_t solve_level(unsigned long level, bool& proved);
  // The hard clauses alone, solved by MiniSat: kUnsat, or 0, with their model stored and
  // published when keep_model is set.
  int64_t solve_hard_clauses(bool keep_model);
  // What a level that sat4j did not answer gives: kUnsat when no level is solved yet and
  // the hard clauses are unsatisfiable; else the run ends with the message failure, or
  // kNoAnswer returns to the level loop when failure is empty.
  int64_t no_answer(const std::string& failure);
  void approximate_from(unsigned long level);
  // The status lines after the level loop stopped with status stopped.
  void report_levels(uint8_t stopped);
};
