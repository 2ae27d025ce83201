#include "support/signal_sweep.hh"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "support/cudf_oracle.hh"
#include "support/run.hh"

namespace signal_sweep {

namespace {

const char* const kBegin = "# beginning of solution from zizuza2";
const char* const kEnd = "# end of solution from zizuza2";

// Lines of standard output outside the block, other than the status lines with a cost.
bool plain_line(const std::string& line) {
  static const std::regex forms(
      "|c ZidovoRaz \\(Hybrid Package Upgradability solver\\)|# crit: .*"
      "|c current cost: -?[0-9]+ *;( core size: [0-9]+| UB: -?[0-9]+| LB: -?[0-9]+; core size: [0-9]+)"
      "|c solving loop finished; current cost: -?[0-9]+|c interrupted!"
      "|c no time left; not running (pellix2|sat4j\\.pb)"
      "|s APPROX NOT FOUND|s UNSATISFIABLE|s OPTIMUM NOT FOUND");
  return std::regex_match(line, forms);
}

bool status_with_cost(const std::string& line) {
  return line == "s OPTIMUM FOUND" || line == "s APPROX CALCULATED" || line == "s APPROX FOUND";
}

std::string show(const std::string& line) { return "\"" + line.substr(0, 200) + "\""; }

}  // namespace

std::string check_output(const std::string& out, bool interrupted, std::string& block) {
  block.clear();
  if (!out.empty() && out.back() != '\n') return "the output ends inside a line";
  const std::vector<std::string> lines = split_lines(out);
  static const std::regex cost_line("o -?[0-9]+");
  static const std::regex package_line("package: [^ ]+");
  static const std::regex version_line("version: [0-9]+");
  size_t i = 0;
  for (; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line == kBegin || line == "FAIL") break;
    if (status_with_cost(line)) {
      if (i + 1 == lines.size() || !std::regex_match(lines[i + 1], cost_line))
        return "line " + std::to_string(i + 1) + ": " + show(line) + " without its cost line";
      ++i;
    } else if (!plain_line(line)) {
      return "line " + std::to_string(i + 1) + " is broken: " + show(line);
    }
  }
  if (i == lines.size()) return "neither a solution block nor FAIL";
  if (lines[i] == "FAIL") {
    if (!interrupted) return "FAIL on a run that no signal reached";
    if (i + 2 != lines.size() || lines[i + 1] != "interrupted before a solution was found")
      return "FAIL is not followed by exactly \"interrupted before a solution was found\"";
    return "";
  }
  std::set<std::string> stanzas;  // package and version lines
  size_t j = i + 1;
  std::ostringstream text;
  for (; j + 3 < lines.size() && lines[j] != kEnd; j += 4) {
    const std::string where = "block line " + std::to_string(j - i) + ": ";
    if (!std::regex_match(lines[j], package_line)) return where + "no package line: " + show(lines[j]);
    if (!std::regex_match(lines[j + 1], version_line)) return where + "no version line: " + show(lines[j + 1]);
    if (lines[j + 2] != "installed: true") return where + "no installed line: " + show(lines[j + 2]);
    if (!lines[j + 3].empty()) return where + "no empty line after the stanza: " + show(lines[j + 3]);
    if (!stanzas.insert(lines[j] + "\n" + lines[j + 1]).second)
      return where + "a second stanza of " + show(lines[j] + ", " + lines[j + 1]);
    text << lines[j] << '\n' << lines[j + 1] << '\n' << lines[j + 2] << "\n\n";
  }
  if (j >= lines.size() || lines[j] != kEnd) return "the block is cut or broken near its end";
  if (j + 1 != lines.size()) return "output after the block: " + show(lines[j + 1]);
  block = text.str();
  return "";
}

std::string check_log(const std::string& err) {
  if (!err.empty() && err.back() != '\n') return "the log ends inside a line";
  const std::string time = "[0-9]+(\\.[0-9]+)?(e[-+][0-9]+)?";  // a double as the streams print it
  static const std::regex forms("# solving |# solving time: " + time + "--" + time + "s|# sol printing \\(" + time +
                                "\\)|# sol printed|# received external signal [0-9]+\\(" + time +
                                "\\)|no solution|Terminating \\.\\.\\.|Package [^ ]+: [0-9]+ does not have attributes"
                                "|c SAT found, ts: " + time + "|c Min unsat cost LB: [0-9]+, ts: " + time +
                                ", CS: [0-9]+|Out of memory\\. Exiting\\.");
  const std::vector<std::string> lines = split_lines(err);
  for (size_t i = 0; i < lines.size(); ++i)
    if (!std::regex_match(lines[i], forms)) return "log line " + std::to_string(i + 1) + " is broken: " + show(lines[i]);
  return "";
}

namespace {

struct Spawned {
  pid_t pid = -1;
  std::chrono::steady_clock::time_point solving;  // when "# solving" was seen
  bool saw_solving = false;
};

// Starts argv with its outputs in out_path and err_path and waits for the "# solving"
// line on standard error (or the end of the process).
Spawned start(const std::vector<std::string>& argv, const std::string& out_path, const std::string& err_path) {
  Spawned s;
  // Emptied here, before the child exists: the wait below must not see an earlier run's line.
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in >= 0 && out >= 0 && err >= 0) s.pid = fork();
  if (s.pid == 0) {
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  for (int fd : {in, out, err})
    if (fd >= 0) close(fd);
  if (s.pid < 0) return s;
  // Bounded: a run that never gets there ends the wait after a minute.
  for (int step = 0; step < 60000; ++step) {
    if (read_file(err_path).find("# solving") != std::string::npos) {
      s.solving = std::chrono::steady_clock::now();
      s.saw_solving = true;
      return s;
    }
    if (waitpid(s.pid, nullptr, WNOHANG) == s.pid) {
      s.pid = -1;
      return s;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return s;
}

int finish(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::string run(const Sweep& sweep) {
  const std::string out_path = sweep.dir + "/sweep.out", err_path = sweep.dir + "/sweep.err";
  std::set<std::string> blocks;
  auto check_run = [&](const std::string& label, int code) {
    const std::string out = read_file(out_path), err = read_file(err_path);
    const std::string context = label + "\n--- stdout (head)\n" + out.substr(0, 3000) + "\n--- stderr\n" + err;
    if (code != 0) return "exit code " + std::to_string(code) + ", " + context;
    std::string block;
    const bool interrupted = err.find("# received external signal") != std::string::npos;
    std::string failure = check_output(out, interrupted, block);
    if (failure.empty()) failure = check_log(err);
    if (!failure.empty()) return failure + "\n" + context;
    if (!block.empty()) blocks.insert(block);
    return std::string();
  };

  Spawned calibration = start(sweep.argv, out_path, err_path);
  if (!calibration.saw_solving) return "the unsignalled run printed no \"# solving\" line:\n" + read_file(err_path);
  const int code = finish(calibration.pid);
  const double length = std::chrono::duration<double>(std::chrono::steady_clock::now() - calibration.solving).count();
  std::string failure = check_run("the unsignalled run", code);
  if (!failure.empty()) return failure;

  for (int i = 0; i < sweep.runs; ++i) {
    const double delay = sweep.runs > 1 ? length * 1.2 * i / (sweep.runs - 1) : 0.0;
    const std::string label = "SIGTERM " + std::to_string(delay) + " s after \"# solving\" (the run takes " +
                              std::to_string(length) + " s)";
    Spawned s = start(sweep.argv, out_path, err_path);
    if (!s.saw_solving) return label + ": no \"# solving\" line:\n" + read_file(err_path);
    std::this_thread::sleep_until(s.solving + std::chrono::duration<double>(delay));
    kill(s.pid, SIGTERM);
    failure = check_run(label, finish(s.pid));
    if (!failure.empty()) return failure;
  }

  // Each distinct block as it was printed, not as a reader would normalise it.
  int n = 0;
  for (const std::string& block : blocks) {
    const std::string path = sweep.dir + "/block" + std::to_string(n++) + ".sol";
    FILE* f = fopen(path.c_str(), "w");
    if (f == nullptr || fwrite(block.data(), 1, block.size(), f) != block.size()) return "cannot write " + path;
    fclose(f);
    const cudf_oracle::CheckResult check = cudf_oracle::cudf_check(sweep.problem, path);
    if (!check.accepted) return "cudf-check rejects a printed block:\n" + check.output + "\n" + block.substr(0, 3000);
  }
  return "";
}

namespace {

// Whether the main thread blocks signal_number, from /proc/PID/status.
bool signal_blocked(pid_t pid, int signal_number) {
  const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("SigBlk:");
  if (at == std::string::npos) return false;
  const unsigned long long mask = std::strtoull(status.c_str() + at + 7, nullptr, 16);
  return (mask >> (signal_number - 1)) & 1u;
}

// Whether the C library's allocator has taken memory yet (the brk heap exists). The
// kernel's part of the exec and the dynamic loader (which allocates with mmap) come
// before it; C++ start-up, the first static object built, allocates: so a heap tells
// that start-up code beyond the loader's has run.
bool heap_in_use(pid_t pid) {
  return read_file("/proc/" + std::to_string(pid) + "/maps").find("[heap]") != std::string::npos;
}

// Waits for the end of the process, through any stops, as an exit code (128 + N for
// signal N).
int end_of(pid_t pid) {
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, 0) < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  }
}

// Starts argv[0] with its outputs in the two files and returns once its exec has
// succeeded (pid -1 when it did not), with that moment.
pid_t exec_run(const std::vector<std::string>& argv, const std::string& out_path, const std::string& err_path,
               std::chrono::steady_clock::time_point& exec_done) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Closed by a successful exec: its end is the moment the delays count from.
  int exec_pipe[2] = {-1, -1};
  pid_t pid = -1;
  if (in >= 0 && out >= 0 && err >= 0 && pipe2(exec_pipe, O_CLOEXEC) == 0) pid = fork();
  if (pid == 0) {
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(args[0], args.data());
    const char failed = 1;
    (void)!write(exec_pipe[1], &failed, 1);
    _exit(127);
  }
  for (int fd : {in, out, err, exec_pipe[1]})
    if (fd >= 0) close(fd);
  char byte;
  const ssize_t got = pid > 0 ? read(exec_pipe[0], &byte, 1) : 1;
  exec_done = std::chrono::steady_clock::now();
  if (exec_pipe[0] >= 0) close(exec_pipe[0]);
  if (got == 0) return pid;
  if (pid > 0) end_of(pid);
  return -1;
}

}  // namespace

StartUpCounts run_start_up(const StartUp& sweep) {
  StartUpCounts counts;
  const std::string out_path = sweep.dir + "/start.out", err_path = sweep.dir + "/start.err";
  // A loaded machine stretches the start and the run alike: the delays span an
  // unsignalled run (the median of five), and last_delay at least.
  std::chrono::steady_clock::time_point exec_done;
  std::vector<double> lengths;
  for (int i = 0; i < 5; ++i) {
    const pid_t calibration = exec_run(sweep.argv, out_path, err_path, exec_done);
    if (calibration < 0 || end_of(calibration) != 0) {
      counts.failure = "the unsignalled run of " + sweep.argv[0] + " failed:\n" + read_file(err_path);
      return counts;
    }
    lengths.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - exec_done).count());
  }
  std::sort(lengths.begin(), lengths.end());
  const double last_delay = std::max(sweep.last_delay, lengths[2]);
  // A loaded machine wakes this thread late after the exec and after a sleep alike, and a
  // run may end before the delay does: the sweep is run again, a few times at most, while
  // fewer than a quarter of its runs have been stopped with the signal blocked.
  for (int at = 0; at < sweep.runs * sweep.passes && counts.failure.empty(); ++at) {
    const int i = at % sweep.runs;
    if (at > 0 && i == 0 && counts.taken >= sweep.runs / 4) break;
    const double delay = sweep.runs > 1 ? last_delay * i / (sweep.runs - 1) : 0.0;
    const pid_t pid = exec_run(sweep.argv, out_path, err_path, exec_done);
    if (pid < 0) {
      counts.failure = "cannot start " + sweep.argv[0];
      return counts;
    }
    // Spun rather than slept: a sleep's wake-up comes late by more than the start-up lasts.
    const auto stop_at = exec_done + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                         std::chrono::duration<double>(delay));
    while (std::chrono::steady_clock::now() < stop_at) {
    }

    const std::string label = "signal " + std::to_string(sweep.signal_number) + ", stopped " +
                              std::to_string(delay * 1000) + " ms after the exec";
    kill(pid, SIGSTOP);
    int status = 0;
    while (waitpid(pid, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    int code;
    bool handled = true;  // whether the run had to take the signal
    if (WIFSTOPPED(status)) {
      const bool blocked = signal_blocked(pid, sweep.signal_number);
      if (blocked) {
        ++counts.taken;
      } else if (!heap_in_use(pid)) {
        handled = false;
        ++counts.before_program;
      } else {
        counts.failure = label + ": start-up has allocated memory, and the signal is not blocked yet";
      }
      kill(pid, sweep.signal_number);
      kill(pid, SIGCONT);
      code = end_of(pid);
    } else {
      ++counts.ended_first;
      code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (!counts.failure.empty() || !handled) continue;
    const std::string out_text = read_file(out_path), err_text = read_file(err_path);
    const std::string context = label + "\n--- stdout\n" + out_text.substr(0, 2000) + "\n--- stderr\n" + err_text;
    std::string block;
    if (code != 0) {
      counts.failure = "exit code " + std::to_string(code) + ", " + context;
    } else {
      std::string wrong = check_output(out_text, WIFSTOPPED(status), block);
      if (wrong.empty()) wrong = check_log(err_text);
      if (!wrong.empty()) counts.failure = wrong + "\n" + context;
    }
  }
  return counts;
}

}  // namespace signal_sweep
