// Running an outside tool (the enumerator pellix2, sat4j through java) from the level
// drivers: an exclusive temporary file in the working directory, and a shell-free run of
// the tool, in a process group of its own and under a time limit, with both of its output
// streams sent into such a file. Header-only, so the drivers and their tests use it
// without a library of its own.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace tool_run_detail {

// The temporary files and the tool that exist right now, for the exit-time cleanup. Fixed
// storage, since the cleanup may run on the signal path, where nothing may allocate.
constexpr int kSlots = 8;
constexpr size_t kPathMax = 512;
inline char live_paths[kSlots][kPathMax];
inline volatile pid_t live_tool = 0;
// Set while a tool is being started and its pid is not yet in live_tool: a cleanup in that
// moment waits for the pid, or the new tool would outlive the run.
inline std::atomic<bool> starting{false};
// The wait is bounded: a cleanup on the thread that is starting the tool (a signal
// handler) cannot see it end.
constexpr int kStartWaitSteps = 1000;             // steps of
constexpr long kStartWaitStepNanoseconds = 1000000;  // 1 ms

// A tool asked to stop gets this long to end by itself before it is killed.
constexpr int kGraceSteps = 100;             // steps of
constexpr long kGraceStepNanoseconds = 10000000;  // 10 ms

// What waitid tells of a tool, without reaping it.
enum class ToolState { running, ended, reaped };

// While the tool has not been reaped, its pid is not reused, so its process group (whose
// id is that pid) is still the tool's own and may be signalled.
inline ToolState tool_state(pid_t child) noexcept {
  siginfo_t info;
  memset(&info, 0, sizeof info);
  for (;;) {
    if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
      return info.si_pid == child ? ToolState::ended : ToolState::running;
    if (errno != EINTR) return ToolState::reaped;  // ECHILD: another thread reaped it
  }
}

// The tool's process group; a tool that leads none (one not started by run_tool) alone,
// and only while it is not reaped, so that a reused pid is never hit.
inline void signal_tool(pid_t child, int sig) noexcept {
  if (kill(-child, sig) == 0) return;
  if (tool_state(child) != ToolState::reaped) kill(child, sig);
}

// Stops the tool's process group: SIGTERM, the grace for the tool to end, then SIGKILL
// for whatever is left of the group (the tool, or processes it started). Does not reap.
inline void stop_group(pid_t child) noexcept {
  signal_tool(child, SIGTERM);
  for (int i = 0; i < kGraceSteps && tool_state(child) == ToolState::running; ++i) {
    timespec step = {0, kGraceStepNanoseconds};
    nanosleep(&step, nullptr);
  }
  signal_tool(child, SIGKILL);
}

// Stops the tool and its group and reaps it, so that no process outlives the run. The
// thread that started it may be reaping it at the same time: ECHILD then means it is gone.
inline void stop_tool(pid_t child) noexcept {
  const int saved_errno = errno;
  stop_group(child);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  errno = saved_errno;
}

inline double monotonic_seconds() noexcept {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

inline void cleanup_at_exit() noexcept {
  for (int i = 0; i < kStartWaitSteps && starting.load(); ++i) {
    timespec step = {0, kStartWaitStepNanoseconds};
    nanosleep(&step, nullptr);
  }
  pid_t child = live_tool;
  if (child > 0) {
    live_tool = 0;
    stop_tool(child);
  }
  for (int i = 0; i < kSlots; ++i)
    if (live_paths[i][0]) {
      unlink(live_paths[i]);
      live_paths[i][0] = '\0';
    }
}

inline void install_cleanup() {
  static std::once_flag once;
  std::call_once(once, [] { atexit(cleanup_at_exit); });
}

inline std::string host_and_pid() {
  char host[100];
  memset(host, 0, sizeof host);
  gethostname(host, sizeof host - 1);
  // The name ends up in a file name: keep it to characters that are safe there.
  for (char* p = host; *p; ++p)
    if (*p == '/') *p = '_';
  return std::string(host) + "_" + std::to_string(static_cast<long>(getpid()));
}

}  // namespace tool_run_detail

// Stops a tool still running and removes the live temporary files. Async-signal-safe:
// a path that ends the process with _exit (the signal path) calls it first; exit() runs
// it by itself.
inline void remove_tool_temp_files() noexcept { tool_run_detail::cleanup_at_exit(); }

// A file created exclusively (mkostemp) in the working directory, named
// prefix + host + "_" + pid + "_" + six random characters, readable by the owner only.
// It is removed by the destructor, and, while it exists, also when the process ends
// through exit (end_run, the signal path), so no exit leaves it behind.
class ToolTempFile {
public:
  explicit ToolTempFile(const std::string& prefix) {
    using namespace tool_run_detail;
    install_cleanup();
    std::string tmpl = prefix + host_and_pid() + "_XXXXXX";
    if (tmpl.size() >= kPathMax) return;
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    int fd = mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) return;
    fd_ = fd;
    path_ = buf.data();
    for (int i = 0; i < kSlots; ++i)
      if (!live_paths[i][0]) {
        memcpy(live_paths[i], path_.c_str(), path_.size() + 1);
        slot_ = i;
        break;
      }
  }
  ~ToolTempFile() { remove(); }
  ToolTempFile(const ToolTempFile&) = delete;
  ToolTempFile& operator=(const ToolTempFile&) = delete;

  // False when the file could not be created (path() is then empty).
  bool ok() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  int fd() const { return fd_; }

  // Removes the file now (the destructor then does nothing).
  void remove() {
    if (fd_ < 0) return;
    close(fd_);
    fd_ = -1;
    unlink(path_.c_str());
    if (slot_ >= 0) tool_run_detail::live_paths[slot_][0] = '\0';
    slot_ = -1;
  }

private:
  std::string path_;
  int fd_ = -1;
  int slot_ = -1;
};

// Splits text at runs of blanks and tabs into the arguments of a tool (no quoting).
inline std::vector<std::string> split_tool_args(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
    if (j > i) out.push_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

// How long past the time limit it was given a tool may run before it is stopped: time to
// print what it found and end.
constexpr double kToolGraceSeconds = 2.0;

// Runs argv[0] (looked up on PATH) with argv, without a shell: standard input from
// /dev/null, standard output and standard error both into out_fd, which is truncated
// first. The tool is the leader of a process group of its own, and whatever it started
// is stopped with it. Waits for the tool to end, or, when stop_after is above 0, at most
// stop_after seconds: then its group is stopped (SIGTERM, one second, SIGKILL) and
// *stopped, when given, is set. Whatever the tool left running in its group when it
// ended is killed. Returns its wait status, or -1 when it could not be started (the
// output file is then empty, errno tells why). While the tool runs, an exit of this
// process through exit() or the signal path stops it.
inline int run_tool(const std::vector<std::string>& argv, int out_fd, double stop_after = 0.0,
                    bool* stopped = nullptr) {
  using namespace tool_run_detail;
  if (stopped) *stopped = false;
  if (argv.empty() || out_fd < 0) return -1;
  install_cleanup();
  if (ftruncate(out_fd, 0) != 0 || lseek(out_fd, 0, SEEK_SET) < 0) return -1;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 2);
  // The solver blocks its handled signals in every thread (a signal thread takes them);
  // the tool must not inherit that mask, or it could not be stopped.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t no_signals, default_signals;
  sigemptyset(&no_signals);
  sigemptyset(&default_signals);
  for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGABRT, SIGUSR1, SIGPIPE}) sigaddset(&default_signals, sig);
  posix_spawnattr_setsigmask(&attr, &no_signals);
  posix_spawnattr_setsigdefault(&attr, &default_signals);
  // Its own group: one signal reaches the tool and everything it started, and nothing
  // else. (A terminal's ^C reaches the solver alone, whose signal path stops the tool.)
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  // Whatever this process has buffered must not reach the tool's copy of the streams.
  fflush(stdout);
  fflush(stderr);
  pid_t pid = 0;
  starting.store(true);
  int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  if (rc == 0) live_tool = pid;
  starting.store(false);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  // Polled rather than waited for: the wait must end at the limit, and no signal can be
  // used for that (the solver's threads share their signals with the signal thread).
  const double limit_at = monotonic_seconds() + stop_after;
  constexpr long kMaxStepNanoseconds = 16000000;
  long step_nanoseconds = 1000000;
  bool at_limit = false;
  ToolState state;
  while ((state = tool_state(pid)) == ToolState::running) {
    if (stop_after > 0 && !at_limit && monotonic_seconds() >= limit_at) {
      at_limit = true;
      stop_group(pid);
      continue;
    }
    timespec step = {0, step_nanoseconds};
    nanosleep(&step, nullptr);
    if (step_nanoseconds < kMaxStepNanoseconds) step_nanoseconds *= 2;
  }
  if (stopped) *stopped = at_limit;
  // Still unreaped, so the group is the tool's: what it left behind goes with it.
  if (state == ToolState::ended) kill(-pid, SIGKILL);
  int status = 0;
  pid_t got;
  while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  live_tool = 0;
  return got == pid ? status : -1;
}

// Wall-clock seconds (gettimeofday) and process CPU seconds (clock), as the time limits
// of the drivers count them.
inline double wall_clock_seconds() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

inline double cpu_clock_seconds() { return static_cast<double>(clock()) / 1e6; }
