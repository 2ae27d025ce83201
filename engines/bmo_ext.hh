// The level drivers of the MiniSat-clause back end: the shared level loop (LexDriver)
// over the formula that BMOWrapper collected. BMOSolv holds what both drivers read;
// BMOExt runs one core-guided algorithm object per level, then the approximation phase.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "clauses/clause_set.hh"
#include "engines/wms_base.hh"
#include "engines/engine_options.hh"
#include "engines/lex_driver.hh"
#include "wrapper/id_manager.hh"

// Owned by the wrapper, which destroys them only where no signal can read them (see
// BMOWrapper).
class BMOSolv : public LexDriver {
public:
  BMOSolv(IDManager& ids, MSClauses& hard, std::vector<MSClauses>& soft,
          std::vector<MSWeights>& weights, const EngineOptions& options);

  virtual bool solve() = 0;
  virtual void copy_soft() = 0;
  virtual void copy_hard() = 0;
  virtual void dump_clause(std::ostream& out, MSClause* clause, long top, long weight) = 0;
  virtual void dump_formula(unsigned long level, char* path) = 0;

  IDManager id_manager;
  uint64_t orig_top_id;  // the encoded problem's variables are 1 .. orig_top_id
  MSClauses* hard_clauses;
  std::vector<MSClauses>* level_soft_clauses;
  std::vector<MSWeights>* level_weights;
  EngineOptions options;
  std::vector<bool> approx_model_bits;
  std::atomic<uint8_t> status{MS_UNDEF};  // 0 solved, 1 failed, 2 undecided
  double start_time = 0.0;
};

class BMOExt : public BMOSolv {
public:
  BMOExt(IDManager& ids, MSClauses& hard, std::vector<MSClauses>& soft,
         std::vector<MSWeights>& weights, const EngineOptions& options);
  ~BMOExt() override;
  BMOExt(const BMOExt&) = delete;
  BMOExt& operator=(const BMOExt&) = delete;

  bool solve() override;
  void copy_soft() override;
  void copy_hard() override;
  void dump_clause(std::ostream& out, MSClause* clause, long top, long weight) override;
  void dump_formula(unsigned long level, char* path) override;

  // Deletes the previous algorithm object and creates the one of the mode over the hard
  // clauses and the given soft clauses, with what is left of the exact-phase budget.
  void init_oracle(MSClauses& soft, MSWeights& weights);
  void solve_exact();
  // The approximation phase over the levels the exact phase left (bmo_approx.cc).
  void solve_approx_ext();
  // Writes the level's file, runs pellix2 (answer into out_fd, the file at out_path) and
  // returns the cheapest subset's cost with its positions in mcs, or INT64_MAX.
  int64_t run_pellix_ext(const std::string& out_path, const std::string& in_path,
                         unsigned long level, std::vector<uint64_t>& mcs, int out_fd);
  int64_t get_pellix_result(const std::string& out_path, std::vector<uint64_t>& mcs,
                            unsigned long level);
  // One subset line after its prefix: 0-based clause positions; false when malformed.
  static bool parse_pellix_line(const std::string& text, std::vector<uint64_t>& positions);
  // Hardens the soft clauses outside the subset and finds their model; false (hard
  // clauses restored) when the time limit stopped the SAT call.
  bool calc_approx_model(const std::vector<uint64_t>& mcs, unsigned long level);
  void copy_soft(const std::vector<bool>& in_mcs, MSClauses& soft);
  void show_approx_solution(unsigned long level);
  // One SAT call over the hard clauses, under the exact time limit or without a limit.
  void final_sat_call(bool with_limit);
  void solve_approx() {}
  void extract_model();

  static bool clause_satisfied(const MSClause& clause, const std::vector<bool>& bits);
  uint64_t construct_clause_set(BasicClauseSet& set, unsigned long level);

  WMSAlgo* oracle = nullptr;  // owned

  // Deletes the algorithm object. The clause objects it added to its own hard clauses
  // (cores, bounds) belong to it until fix_level carries them into the driver's list,
  // whose owner frees them; a level that was not fixed takes them along.
  void discard_oracle();

protected:
  LevelAlgorithm& start_level(uint64_t level) override;
  void fix_level(uint64_t level, LevelAlgorithm& solved) override;

private:
  std::size_t oracle_given_hard = 0;  // the hard clauses the current object was given
  bool oracle_fixed = false;          // its own clauses are in the driver's list
};
