#include "engines/bmo_sat4j.hh"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include <minisat/core/Solver.h>

#include "util/tool_run.hh"
#include "util/run_control.hh"

namespace {

const char* const kSat4jClass = "org.sat4j.pb.LanceurPseudo2007";

// sat4j's own time limit counts from the end of its start-up: the JVM, and reading the
// level's file, which takes seconds for a whole archive. A run is stopped only this much
// (and the tools' grace) past the seconds it was given.
constexpr double kSat4jStartSeconds = 3.0;

bool starts_with(const std::string& s, const char* prefix) {
  return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// sat4j that cannot run or gives no answer, over hard clauses that hold, ends the run:
// nothing more is known about the problem, so nothing about it is printed.
[[noreturn]] void sat4j_failure(const std::string& what) {
  // The signal path may have stopped sat4j: it ends the run, not this.
  if (signal_exit_begun()) wait_for_signal_exit();
  std::cerr << what << " Exiting." << std::endl;
  remove_tool_temp_files();
  end_run(1);
}

std::string describe_status(int status) {
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "exit code " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

BMOSat4j::BMOSat4j(IDManager& ids, MSClauses& hard, std::vector<MSClauses>& soft,
                   std::vector<MSWeights>& weights, const EngineOptions& options)
    : BMOSolv(ids, hard, soft, weights, options),
      level_blocking_vars(soft.size()),
      level_results(soft.size(), 0),
      orig_hard_count(hard.size()) {}

void BMOSat4j::dump_clause(std::ostream& out, MSClause* clause) {
  out << "cl: ";
  for (int i = 0; i < clause->size(); ++i)
    out << from_ms_lit((*clause)[i]) << " ";
  out << '\n';
}

void BMOSat4j::dump_clause(std::ostream& out, MSClause* clause, long long relax) {
  long long negative = 0;
  for (int i = 0; i < clause->size(); ++i) {
    Minisat::Lit l = (*clause)[i];
    if (Minisat::sign(l)) {
      out << "-1 x" << Minisat::var(l) << " ";
      ++negative;
    } else {
      out << "+1 x" << Minisat::var(l) << " ";
    }
  }
  if (relax != 0) out << "+1 x" << relax << " ";
  out << ">= " << 1 - negative << " ;\n";
}

void BMOSat4j::dump_constraint(std::ostream& out, unsigned long level) {
  const MSWeights& weights = (*level_weights)[level];
  const std::vector<int64_t>& blocking = level_blocking_vars[level];
  for (size_t i = 0; i < blocking.size(); ++i) out << "+" << weights[i] << " x" << blocking[i] << " ";
  out << "= " << level_results[level] << " ;\n";
}

void BMOSat4j::dump_formula(unsigned long level, char* path) {
  const size_t n = level_soft_clauses->size();
  const bool has_level = level < n;
  if (has_level) {
    std::vector<int64_t>& blocking = level_blocking_vars[level];
    blocking.clear();
    for (size_t i = 0; i < (*level_soft_clauses)[level].size(); ++i)
      blocking.push_back(static_cast<int64_t>(++id_manager.top_id));
  }
  const unsigned long last = has_level ? level : n;  // levels 0 .. last - 1 are earlier
  uint64_t constraints = hard_clauses->size();
  for (unsigned long j = 0; j < last; ++j)
    constraints += (*level_soft_clauses)[j].size() + (level_blocking_vars[j].empty() ? 0 : 1);
  if (has_level) constraints += (*level_soft_clauses)[level].size();

  std::ofstream out(path, std::ios::out | std::ios::trunc);
  out << "* #variable= " << id_manager.top_id << " #constraint= " << constraints << '\n';
  if (has_level && !level_blocking_vars[level].empty()) {
    out << "min: ";
    const MSWeights& weights = (*level_weights)[level];
    const std::vector<int64_t>& blocking = level_blocking_vars[level];
    for (size_t i = 0; i < blocking.size(); ++i) out << "+" << weights[i] << " x" << blocking[i] << " ";
    out << ";\n";
  }
  for (unsigned long j = 0; j < last; ++j)
    if (!level_blocking_vars[j].empty()) dump_constraint(out, j);
  for (MSClause* c : *hard_clauses) dump_clause(out, c, 0);
  for (unsigned long j = 0; j < last + (has_level ? 1 : 0); ++j) {
    const std::vector<MSClause*>& soft = (*level_soft_clauses)[j];
    for (size_t i = 0; i < soft.size(); ++i) dump_clause(out, soft[i], level_blocking_vars[j][i]);
  }
  // A short file would be a smaller problem to sat4j, and its answer a wrong one.
  out.close();
  if (!out)
    sat4j_failure(std::string("Cannot write the sat4j files in the working directory: ") + std::strerror(errno) +
                  ".");
}

bool BMOSat4j::parse_sat4j_model(const std::string& line, std::vector<uint32_t>& codes) {
  // sat4j ends the line with a blank: an empty last piece is accepted, an empty piece
  // anywhere else (two blanks in a row) is not.
  size_t pos = 0;
  const size_t end = line.size();
  while (pos < end) {
    size_t blank = line.find(' ', pos);
    if (blank == std::string::npos) blank = end;
    std::string piece = line.substr(pos, blank - pos);
    pos = blank + 1;
    if (piece.empty()) return false;
    bool negative = false;
    size_t i = 0;
    if (piece[0] == '-' || piece[0] == '+') {
      negative = piece[0] == '-';
      i = 1;
    }
    if (i >= piece.size() || piece[i] != 'x') return false;
    ++i;
    if (i >= piece.size()) return false;
    int64_t v = 0;
    for (; i < piece.size(); ++i) {
      if (piece[i] < '0' || piece[i] > '9') return false;
      v = v * 10 + (piece[i] - '0');
      if (v > INT32_MAX) return false;  // not a 32-bit variable number
    }
    if (v < 1) return false;
    if (static_cast<uint64_t>(v) <= orig_top_id) {
      codes.push_back(static_cast<uint32_t>(to_lit_code(signed_lit(v, negative))));
    } else if (static_cast<uint64_t>(v) > id_manager.top_id) {
      return false;  // a variable this driver never wrote
    }  // else a blocking variable: not part of the model
  }
  return true;
}

int64_t BMOSat4j::calc_sat4j_optimum(unsigned long level, const std::vector<uint32_t>& codes) {
  model_bits.resize(static_cast<size_t>(orig_top_id) + 1, false);
  for (uint32_t code : codes) {
    const LINT l = from_lit_code(code);
    model_bits[var_of(l)] = l > 0;
  }
  // Published by the level loop once the level is solved.
  return level < level_soft_clauses->size() ? cost_under(level, model_bits) : 0;
}

void BMOSat4j::approximate_from(unsigned long level) {
  for (unsigned long l = level; l < level_soft_clauses->size(); ++l) show_approx_solution(l, model_bits);
}

int64_t BMOSat4j::get_sat4j_result(const std::string& out_path, unsigned long level) {
  std::ifstream in(out_path);
  std::string line;
  bool has_objective = level < level_blocking_vars.size() && !level_blocking_vars[level].empty();
  bool proved = false;
  int64_t result = kNoAnswer;
  bool have_model = false;
  last_answer_seen = false;
  last_first_line.clear();
  bool first = true;
  while (std::getline(in, line)) {
    if (first) last_first_line = line;
    first = false;
    if (starts_with(line, "s ")) last_answer_seen = true;
    if (starts_with(line, "s OPTIMUM FOUND")) proved = true;
    if (starts_with(line, "s SATISFIABLE") && !has_objective) proved = true;
    if (!have_model && starts_with(line, "s UNSATISFIABLE")) {
      result = kUnsat;
      last_answer_seen = true;
      break;
    }
    if (!have_model && starts_with(line, "v ")) {
      std::vector<uint32_t> codes;
      if (!parse_sat4j_model(line.substr(2), codes)) {
        std::cerr << "fatal error: the model given by sat4jpb was not parsed successfully" << std::endl;
        remove_tool_temp_files();
        end_run(1);
      }
      result = calc_sat4j_optimum(level, codes);
      have_model = true;
    }
  }
  last_answer_proved = have_model && proved;
  return result;
}

int64_t BMOSat4j::run_sat4j(const std::string& out_path, const std::string& in_path, unsigned long level) {
  last_answer_proved = false;
  // An empty hard clause cannot be written as an OPB constraint sat4j reads; it makes
  // every level unsatisfiable anyway.
  for (MSClause* c : *hard_clauses)
    if (c->size() == 0) return kUnsat;
  std::vector<char> path(in_path.begin(), in_path.end());
  path.push_back('\0');
  dump_formula(level, path.data());

  std::vector<std::string> argv = {"java", "-server", "-Xms2000m", "-Xmx2000m", kSat4jClass, "EclipseP2"};
  const float limit = options.timeout_exact;
  // A run that overruns the seconds it was given is stopped; sat4j prints what it has
  // when it is asked to stop, and that answer still counts.
  double stop_after = 0.0;
  if (limit != 0) {
    const double remaining = static_cast<double>(limit) - (wall_clock_seconds() - start_time);
    if (remaining <= 0) {
      write_output("c no time left; not running sat4j.pb\n");
      out_of_time = true;
      return no_answer("");
    }
    // sat4j counts whole seconds: a budget left of 0.5 s is 1 s, not none.
    const long long seconds = static_cast<long long>(std::min<double>(std::ceil(remaining), INT_MAX));
    argv.push_back(std::to_string(seconds));
    stop_after = static_cast<double>(seconds) + kSat4jStartSeconds + kToolGraceSeconds;
  } else {
    // Without a time limit of its own, this solver gives up after a few hundred
    // conflicts with an unproved answer; the longest timeout lets it prove the optimum.
    argv.push_back(std::to_string(INT_MAX));
  }
  argv.push_back(in_path);
  ToolTempFile* out = out_file_;
  bool stopped = false;
  const int status = run_tool(argv, out->fd(), stop_after, &stopped);
  // The signal path may have stopped sat4j: it ends the run, not this.
  if (signal_exit_begun()) wait_for_signal_exit();
  if (status < 0) return no_answer(std::string("Cannot run java for sat4j: ") + std::strerror(errno) + ".");
  if (stopped) std::cerr << "sat4j did not end within the time limit and was stopped" << std::endl;
  if (stopped || (limit != 0 && static_cast<double>(limit) - (wall_clock_seconds() - start_time) <= 0))
    out_of_time = true;
  const int64_t result = get_sat4j_result(out_path, level);
  // Stopped before it said anything: no answer within the time limit, not a failure.
  if (!last_answer_seen && stopped) return no_answer("");
  if (!last_answer_seen) {
    std::string what = std::string("sat4j (java ") + kSat4jClass + ") gave no answer, " + describe_status(status);
    if (!last_first_line.empty()) what += ": " + last_first_line;
    return no_answer(what + ".");
  }
  if (result == kNoAnswer) return no_answer(limit == 0 ? "sat4j gave up without an answer." : "");
  return result;
}

// sat4j may give up on a problem without a solution (it fails while it reports the
// objective of a model it never found), so no answer says nothing about the request.
// Until a level is solved the hard clauses are not known to hold, and MiniSat decides
// them here: unsatisfiable is the answer, never a failure of sat4j or a time-out. Once a
// level is solved they hold, and the model found stays as it is.
int64_t BMOSat4j::no_answer(const std::string& failure) {
  // The signal path may have stopped sat4j: it ends the run and prints alone.
  if (signal_exit_begun()) wait_for_signal_exit();
  if (status.load() != MS_TRUE && solve_hard_clauses(false) == kUnsat) return kUnsat;
  if (!failure.empty()) sat4j_failure(failure);
  return kNoAnswer;
}

// A level without soft clauses, with none before it, asks only whether the hard clauses
// hold together: its file has no objective and no equality. MiniSat answers that in the
// process, where sat4j would start a JVM for it; the next level's file is the same either
// way. With a time limit every level goes to sat4j within the budget.
int64_t BMOSat4j::solve_level(unsigned long level, bool& proved) {
  if (level >= level_soft_clauses->size()) {
    // No criteria: one run over the hard clauses gives the model; no answer ends the run.
    const int64_t r = run_sat4j(out_file_->path(), in_file_->path(), level);
    // Used up, the time limit has stopped the run (status undecided); with time left
    // sat4j has failed.
    if (r == kNoAnswer && !out_of_time) sat4j_failure("sat4j found no solution within the time limit.");
    proved = last_answer_proved;
    return r;
  }
  bool only_hard = options.timeout_exact == 0;
  for (unsigned long j = 0; j <= level && j < level_soft_clauses->size() && only_hard; ++j)
    only_hard = (*level_soft_clauses)[j].empty();
  if (only_hard) {
    proved = true;
    return solve_hard_clauses(true);
  }
  const int64_t result = run_sat4j(out_file_->path(), in_file_->path(), level);
  proved = last_answer_proved;
  return result;
}

int64_t BMOSat4j::solve_hard_clauses(bool keep_model) {
  Minisat::Solver solver;
  for (MSClause* c : *hard_clauses) {
    for (int i = 0; i < c->size(); ++i)
      while (solver.nVars() <= Minisat::var((*c)[i])) solver.newVar();
    if (!solver.addClause(*c)) return kUnsat;
  }
  if (!solver.solve()) return kUnsat;
  if (!keep_model) return 0;
  model_bits.assign(static_cast<size_t>(orig_top_id) + 1, false);
  for (Minisat::Var v = 1; v < solver.nVars() && static_cast<uint64_t>(v) <= orig_top_id; ++v)
    model_bits[v] = Minisat::toInt(solver.modelValue(v)) == MS_TRUE;
  // Published by the level loop once the level is solved.
  return 0;
}

uint8_t Sat4jLevel::solve() {
  result = driver->solve_level(level, proved);
  if (level < driver->level_results.size()) driver->level_results[level] = result;
  if (result == BMOSat4j::kUnsat) return MS_FALSE;
  if (result == BMOSat4j::kNoAnswer) return MS_UNDEF;
  return MS_TRUE;
}

void Sat4jLevel::level_model(uint64_t, std::vector<bool>& bits) const {
  // The driver's model_bits hold the model read from sat4j's answer.
  if (&bits != &driver->model_bits) bits = driver->model_bits;
}

LevelAlgorithm& BMOSat4j::start_level(uint64_t level) {
  level_run.reset(new Sat4jLevel(*this, level));
  return *level_run;
}

LevelAlgorithm& BMOSat4j::start_without_levels() {
  level_run.reset(new Sat4jLevel(*this, level_soft_clauses->size()));
  return *level_run;
}

void BMOSat4j::fix_level(uint64_t, LevelAlgorithm&) {
  // The level's result is in level_results: the next files fix it by an equality.
  status.store(MS_TRUE);
}

// What the levels that were not solved get: nothing to solve yet is unsatisfiable or no
// answer at all; after a solved level, their cost under its model.
void BMOSat4j::report_levels(uint8_t stopped) {
  const unsigned long k = current_level;
  if (stopped == MS_FALSE) {
    if (status.load() != MS_TRUE) {
      write_status(Status::unsatisfiable);
      status.store(MS_FALSE);
    } else {
      approximate_from(k + 1);
    }
  } else if (stopped == MS_UNDEF) {
    if (status.load() != MS_TRUE) {
      // The hard clauses hold (no_answer decided them), but no model came. A time limit
      // used up has stopped the run before any solution: the status stays undecided,
      // which the run reports as interrupted. sat4j that gave up with time left has
      // failed.
      write_status(Status::optimum_not_found);
      if (out_of_time) return;
      sat4j_failure("sat4j found no solution within the time limit.");
    }
    approximate_from(k);
  } else if (status.load() == MS_TRUE) {
    // The levels that the time limit left: their cost under the last model.
    approximate_from(k);
  }
}

bool BMOSat4j::solve() {
  start_time = wall_clock_seconds();
  ToolTempFile out("sat4jpb_out_"), in("sat4jpb_in_");
  out_file_ = &out;
  in_file_ = &in;
  const unsigned long n = level_soft_clauses->size();
  current_level = 0;
  if (!out.ok() || !in.ok())
    sat4j_failure(std::string("Cannot create the sat4j files in the working directory: ") + std::strerror(errno) +
                  ".");
  if (n == 0) {
    // No criteria: no status line, as in the core-guided modes.
    status.store(solve_without_levels());
  } else {
    report_levels(solve_levels(0, n));
  }
  out.remove();
  in.remove();
  out_file_ = nullptr;
  in_file_ = nullptr;
  hard_clauses->resize(orig_hard_count);
  return status.load() == MS_TRUE;
}
