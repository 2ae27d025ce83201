// The approximation phase of BMOExt. The first level the exact phase left is written as
// a weighted CNF file (hard clauses first, then the level's soft clauses); the
// enumerator pellix2 lists correction subsets of it within --timeout-approx seconds (it
// is stopped if it runs on past them); the cheapest subset fixes the level (every soft
// clause outside it becomes hard); the later levels are reported with their cost under
// that model; and one more SAT call over the hard clauses gives the driver's model.
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "engines/bmo_ext.hh"
#include "engines/wms_msu1.hh"
#include "util/tool_run.hh"
#include "util/run_control.hh"

namespace {

bool starts_with(const std::string& s, const char* prefix) {
  return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

LINT saturating_add(LINT a, LINT b) {
  LINT r;
  return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<LINT>::max() : r;
}

}  // namespace

void BMOExt::dump_clause(std::ostream& out, MSClause* clause, long top, long weight) {
  if (top != 1) out << weight << " ";
  for (int i = 0; i < clause->size(); ++i) out << from_ms_lit((*clause)[i]) << " ";
  out << "0" << std::endl;
}

void BMOExt::dump_formula(unsigned long level, char* path) {
  MSClauses& soft = (*level_soft_clauses)[level];
  MSWeights& weights = (*level_weights)[level];
  LINT top = 1;
  for (LINT w : weights) top = saturating_add(top, w);
  std::ofstream out(path, std::ios::out | std::ios::trunc);
  out << (top != 1 ? "p wcnf " : "p cnf ") << id_manager.top_id << " "
      << hard_clauses->size() + soft.size();
  if (top != 1) out << " " << top;
  out << std::endl;
  for (MSClause* c : *hard_clauses) dump_clause(out, c, top, top);
  for (std::size_t i = 0; i < soft.size(); ++i) dump_clause(out, soft[i], top, weights[i]);
}

bool BMOExt::parse_pellix_line(const std::string& text, std::vector<uint64_t>& positions) {
  // Single blanks separate; an empty piece (two blanks, a leading or trailing blank)
  // fails the line, as does any character but a digit.
  positions.clear();
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t blank = text.find(' ', pos);
    if (blank == std::string::npos) blank = text.size();
    if (blank == pos) return false;
    uint64_t k = 0;
    for (std::size_t i = pos; i < blank; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      if (k > (UINT64_MAX - 9) / 10) return false;  // no file has that many clauses
      k = k * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    if (k != 0) positions.push_back(k - 1);
    if (blank == text.size()) break;
    pos = blank + 1;
    if (pos == text.size()) return false;
  }
  return true;
}

int64_t BMOExt::get_pellix_result(const std::string& out_path, std::vector<uint64_t>& mcs,
                                  unsigned long level) {
  const uint64_t hard_count = hard_clauses->size();
  const MSWeights& weights = (*level_weights)[level];
  const uint64_t total = hard_count + weights.size();
  int64_t best = INT64_MAX;
  std::ifstream in(out_path);
  std::string line;
  std::vector<uint64_t> positions;
  while (std::getline(in, line)) {
    std::string rest;
    if (starts_with(line, "c MCS: ")) rest = line.substr(7);
    else if (starts_with(line, "c Approx MCS: ")) rest = line.substr(14);
    else continue;
    if (!parse_pellix_line(rest, positions)) continue;
    // A subset naming a hard clause, or a position past the file, is no correction
    // subset of this level: the line is not used. A repeated position counts once.
    std::vector<bool> seen(total, false);
    bool usable = true;
    LINT cost = 0;
    for (uint64_t p : positions) {
      if (p < hard_count || p >= total) {
        usable = false;
        break;
      }
      if (seen[p]) continue;
      seen[p] = true;
      cost = saturating_add(cost, weights[p - hard_count]);
    }
    if (!usable) continue;
    if (cost < best) {
      best = cost;
      mcs = positions;
    }
  }
  in.close();
  if (best != INT64_MAX && !calc_approx_model(mcs, level)) return INT64_MAX;
  return best;
}

void BMOExt::copy_soft(const std::vector<bool>& in_mcs, MSClauses& soft) {
  const uint64_t hard_count = hard_clauses->size();
  for (std::size_t i = 0; i < soft.size(); ++i) {
    if (in_mcs[hard_count + i]) continue;
    MSClause* copy = new MSClause();
    soft[i]->copyTo(*copy);
    hard_clauses->push_back(copy);
  }
}

bool BMOExt::calc_approx_model(const std::vector<uint64_t>& mcs, unsigned long level) {
  MSClauses& soft = (*level_soft_clauses)[level];
  const std::size_t hard_count = hard_clauses->size();
  std::vector<bool> in_mcs(hard_count + soft.size(), false);
  for (uint64_t p : mcs)
    if (p < in_mcs.size()) in_mcs[p] = true;
  copy_soft(in_mcs, soft);

  start_time = cpu_seconds();
  MSClauses no_soft;
  MSWeights no_weights;
  init_oracle(no_soft, no_weights);
  oracle->verbose = false;
  status.store(oracle->solve());
  if (status.load() == MS_FALSE) {
    std::cerr << "fatal error: pellix2 produced an empty MCS but the instance is not satisfiable"
              << std::endl;
    remove_tool_temp_files();
    end_run(1);
  }
  if (status.load() != MS_TRUE) {
    // Stopped by the exact time limit: nothing is known about the subset. Take the
    // hardened copies back out, so the hard clauses are as the exact levels left them.
    for (std::size_t i = hard_count; i < hard_clauses->size(); ++i) delete (*hard_clauses)[i];
    hard_clauses->resize(hard_count);
    return false;
  }
  // It satisfies the hard clauses, which hold the exact levels' optima: the best answer so
  // far for the signal path.
  publish(*oracle);
  approx_model_bits = model_bits;
  return true;
}

int64_t BMOExt::run_pellix_ext(const std::string& out_path, const std::string& in_path,
                               unsigned long level, std::vector<uint64_t>& mcs, int out_fd) {
  std::vector<char> path(in_path.begin(), in_path.end());
  path.push_back('\0');
  dump_formula(level, path.data());
  std::vector<std::string> argv = {"pellix2"};
  const int32_t limit = options.timeout_approx;
  // An enumerator that overruns the seconds it was given is stopped; the subsets it
  // printed until then still count.
  double stop_after = 0.0;
  if (limit != 0) {
    int64_t remaining = static_cast<int64_t>(limit) - static_cast<int64_t>(wall_clock_seconds() - start_time);
    if (remaining <= 0) {
      write_output("c no time left; not running pellix2\n");
      return INT64_MAX;
    }
    argv.push_back("-T");
    argv.push_back(std::to_string(remaining));
    stop_after = static_cast<double>(remaining) + kToolGraceSeconds;
  }
  for (const std::string& a : split_tool_args(options.approx_args)) argv.push_back(a);
  argv.push_back(in_path);
  bool stopped = false;
  const int status = run_tool(argv, out_fd, stop_after, &stopped);
  // The signal path may have stopped pellix2: it ends the run, not this.
  if (signal_exit_begun()) wait_for_signal_exit();
  if (status < 0)
    std::cerr << "cannot run pellix2: " << std::strerror(errno) << std::endl;
  else if (stopped)
    std::cerr << "pellix2 did not end within its time limit and was stopped" << std::endl;
  else if (WIFSIGNALED(status))
    std::cerr << "pellix2 was killed by signal " << WTERMSIG(status) << std::endl;
  else if (WEXITSTATUS(status) != 0)
    std::cerr << "pellix2 failed with exit code " << WEXITSTATUS(status) << std::endl;
  return get_pellix_result(out_path, mcs, level);
}

void BMOExt::final_sat_call(bool with_limit) {
  MSClauses no_soft;
  MSWeights no_weights;
  start_time = cpu_seconds();
  if (with_limit) {
    init_oracle(no_soft, no_weights);
  } else {
    // Any algorithm makes the same single SAT call when there are no soft clauses.
    discard_oracle();
    oracle_given_hard = hard_clauses->size();
    oracle_fixed = false;
    oracle = new WMSU1(*hard_clauses, no_soft, no_weights, id_manager, -1.0, false,
                       options.deterministic, options.rel_polar, false);
  }
  oracle->verbose = false;
  status.store(oracle->solve());
}

void BMOExt::solve_approx_ext() {
  const uint64_t n = level_soft_clauses->size();
  if (options.approx_levels == 0 && current_level == n) return;

  ToolTempFile out("pellix_out_"), in("pellix_in_");
  start_time = wall_clock_seconds();
  if (current_level < n) {
    std::vector<uint64_t> mcs;
    int64_t cost = INT64_MAX;
    if (out.ok() && in.ok()) cost = run_pellix_ext(out.path(), in.path(), current_level, mcs, out.fd());
    else std::cerr << "cannot create the pellix2 files in the working directory" << std::endl;
    if (cost == INT64_MAX) {
      out.remove();
      in.remove();
      write_status(Status::approx_not_found);
      // The levels solved exactly still hold: their model comes from the hard clauses as
      // they stand, with no time limit, rather than no answer at all.
      final_sat_call(false);
      return;
    }
    write_status(Status::approx_found, cost);
    for (uint64_t l = current_level + 1; l < n; ++l) show_approx_solution(l, approx_model_bits);
  }
  out.remove();
  in.remove();
  final_sat_call(true);
  // The hard clauses are satisfiable (the subset's model satisfies them); only the time
  // limit can stop this call, and then one without a limit gives the model.
  if (status.load() == MS_UNDEF) final_sat_call(false);
}
