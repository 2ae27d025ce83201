// Running outside tools: no shell between us and the tool, both streams in one file,
// and temporary files that are exclusive and never outlive the process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "util/tool_run.hh"
#include "support/run.hh"

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Whether the process is gone: no such process, or a zombie waiting for its new parent to
// reap it. Waits a while for it to go.
bool process_gone(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t close_paren = stat.rfind(')');
    if (kill(pid, 0) != 0 || stat.empty() ||
        (close_paren != std::string::npos && stat.compare(close_paren, 3, ") Z") == 0))
      return true;
    usleep(10000);
  }
  return false;
}

// The pid a tool wrote into dir/name.
pid_t recorded_pid(const std::string& dir, const std::string& name) {
  return static_cast<pid_t>(std::atoi(read_file(dir + "/" + name).c_str()));
}

// Runs the body in the directory `dir`, restoring the working directory afterwards.
class InDir {
public:
  explicit InDir(const std::string& dir) {
    char buf[4096];
    old_ = getcwd(buf, sizeof buf);
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~InDir() { EXPECT_EQ(chdir(old_.c_str()), 0); }

private:
  std::string old_;
};

TEST(ToolRun, TempFilesAreExclusiveAndRemoved) {
  TempDir dir;
  InDir in(dir.path());
  std::string a_path, b_path;
  {
    ToolTempFile a("pellix_in_"), b("pellix_in_");
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(b.ok());
    a_path = a.path();
    b_path = b.path();
    EXPECT_NE(a_path, b_path);
    EXPECT_EQ(a_path.rfind("pellix_in_", 0), 0u);
    EXPECT_EQ(a_path.find('/'), std::string::npos) << "in the working directory";
    EXPECT_NE(a_path.find("_" + std::to_string(getpid()) + "_"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(a_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "readable by the owner only";
    b.remove();
    EXPECT_FALSE(exists(b_path));
    EXPECT_TRUE(exists(a_path));
  }
  EXPECT_FALSE(exists(a_path));

  // A symbolic link planted under a guessable name is never followed: the names carry a
  // random part and creation is exclusive.
  EXPECT_EQ(symlink("/nonexistent/target", "sat4jpb_in_x"), 0);
  ToolTempFile c("sat4jpb_in_");
  EXPECT_TRUE(c.ok());
  EXPECT_NE(c.path(), "sat4jpb_in_x");
}

// A process that ends through exit (as end_run and the signal path do) leaves none of
// its temporary files behind, and stops a tool still running.
TEST(ToolRun, ExitRemovesLiveTempFiles) {
  TempDir dir;
  InDir in(dir.path());
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ToolTempFile* f = new ToolTempFile("pellix_out_");
    if (!f->ok()) _exit(3);
    exit(7);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  RunResult ls = run_program({"ls", "-A", dir.path()});
  EXPECT_EQ(ls.out, "");

  // The same while a tool runs, from a signal handler that ends with _exit, as the
  // solver's signal path does; the solver blocks its handled signals, the tool must not.
  pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    signal(SIGALRM, [](int) {
      remove_tool_temp_files();
      _exit(5);
    });
    ToolTempFile out("sat4jpb_out_");
    alarm(1);
    // The tool has started a process of its own, which goes with it.
    run_tool({"sh", "-c", "sleep 30 & echo $! > child.pid; echo $$ > tool.pid; exec sleep 30"}, out.fd());
    _exit(3);
  }
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);
  ls = run_program({"ls", "-A", dir.path()});
  EXPECT_EQ(ls.out, "child.pid\ntool.pid\n");
  for (const char* name : {"tool.pid", "child.pid"}) {
    const pid_t tool = recorded_pid(dir.path(), name);
    ASSERT_GT(tool, 0) << name;
    EXPECT_TRUE(process_gone(tool)) << name << ": outlived us";
  }
}

// A tool at its time limit, and what a tool leaves behind: its whole process group is
// stopped, whatever signals it ignores, and a tool that ends takes its group with it.
TEST(ToolRun, TimeLimitStopsTheToolsGroup) {
  struct Case {
    const char* name;
    const char* script;  // records $$ in leader.pid and what it starts in child.pid
    double stop_after;
    bool stopped;
    int signal;     // the tool ended by this signal, or
    int exit_code;  // with this code
  } cases[] = {
      {"never ends", "echo $$ > leader.pid; sleep 100000 & echo $! > child.pid; exec sleep 100000", 1.0, true,
       SIGTERM, 0},
      {"ignores SIGTERM",
       "trap '' TERM; echo $$ > leader.pid; sleep 100000 & echo $! > child.pid; wait; exec sleep 100000", 1.0,
       true, SIGKILL, 0},
      {"ends and leaves a child",
       "echo $$ > leader.pid; (trap '' TERM; exec sleep 100000) & echo $! > child.pid; exit 4", 0, false, 0, 4},
      {"ends within its limit", "echo $$ > leader.pid; sleep 0.1 & echo $! > child.pid; wait", 100, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    InDir in(dir.path());
    ToolTempFile out("pellix_out_");
    ASSERT_TRUE(out.ok());
    bool stopped = !c.stopped;
    const int status = run_tool({"sh", "-c", c.script}, out.fd(), c.stop_after, &stopped);
    EXPECT_EQ(stopped, c.stopped);
    if (c.signal) {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), c.signal);
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    }
    for (const char* name : {"leader.pid", "child.pid"}) {
      const pid_t tool = recorded_pid(dir.path(), name);
      ASSERT_GT(tool, 0) << name;
      EXPECT_TRUE(process_gone(tool)) << name << " outlived the run";
    }
  }
}

// An exit while a tool is being started, before its pid is recorded, still stops it: the
// cleanup waits for the pid.
TEST(ToolRun, ExitWhileAToolStartsStopsIt) {
  char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr};
  pid_t tool = 0;
  tool_run_detail::starting.store(true);
  std::thread starter([&] {
    ASSERT_EQ(posix_spawnp(&tool, "sleep", nullptr, nullptr, argv, environ), 0);
    usleep(100000);  // the pid is recorded late
    tool_run_detail::live_tool = tool;
    tool_run_detail::starting.store(false);
  });
  tool_run_detail::cleanup_at_exit();
  starter.join();
  ASSERT_GT(tool, 0);
  // Stopped and reaped by the cleanup: no such process any more.
  const bool gone = kill(tool, 0) != 0;
  if (!gone) {
    kill(tool, SIGKILL);
    waitpid(tool, nullptr, 0);
    tool_run_detail::live_tool = 0;
  }
  EXPECT_TRUE(gone) << "the tool outlived the cleanup";
}

TEST(ToolRun, RunsWithoutShellBothStreamsIntoOneFile) {
  TempDir dir;
  InDir in(dir.path());
  ToolTempFile out("pellix_out_");
  ASSERT_TRUE(out.ok());
  // A shell run of this line would expand or split it; the tool must get it verbatim.
  const std::string tricky = "a  b;$(touch pwned) `x` &> y";
  int st = run_tool({"printf", "%s|%s\n", tricky, "two"}, out.fd());
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
  EXPECT_EQ(read_file(out.path()), tricky + "|two\n");
  EXPECT_FALSE(exists("pwned"));
  EXPECT_FALSE(exists("y"));

  // Both streams, in the order written; the file is truncated before each run.
  st = run_tool({"sh", "-c", "echo out; echo err >&2; exit 3"}, out.fd());
  EXPECT_EQ(WEXITSTATUS(st), 3);
  EXPECT_EQ(read_file(out.path()), "out\nerr\n");

  // Standard input is empty, not ours.
  run_tool({"cat"}, out.fd());
  EXPECT_EQ(read_file(out.path()), "");

  // A missing tool: no run, empty output.
  EXPECT_EQ(run_tool({"no-such-tool-z2"}, out.fd()), -1);
  EXPECT_EQ(read_file(out.path()), "");
}

TEST(ToolRun, SplitsArgumentsOnBlanks) {
  struct Case {
    const char* text;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"-n 3", {"-n", "3"}},
      {"  -v\t-x  y ", {"-v", "-x", "y"}},
      {"'a b'", {"'a", "b'"}},  // no quoting: blanks always split
  };
  for (const Case& c : cases) EXPECT_EQ(split_tool_args(c.text), c.args) << c.text;
}

}  // namespace
