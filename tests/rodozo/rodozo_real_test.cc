// Mode "rodozo" on the real 64,000-package documents: the solutions pass cudf-check and
// reach the optima that aspcud found (bench/real/README.md), and a signal during the later
// levels prints a complete earlier level's model.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/cudf_oracle.hh"
#include "support/e2e.hh"
#include "support/run.hh"

extern char** environ;

using namespace cudf_oracle;

namespace {

struct RealCase {
  const char* document;
  const char* criteria;
  std::vector<long long> optimum;
};

TEST(RodozoRealDocuments, ReachTheKnownOptima) {
  const RealCase cases[] = {
      {"install-mta-swap", "paranoid", {0, 2}},
      {"remove-perl-base", "paranoid", {27, 27}},
      {"sized-install-gimp", "paranoid-size", {0, 5438851, 126}},
  };
  TempDir dir;
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.document);
    const std::string problem = decompress_real(dir, c.document);
    RunResult run = run_zizuza2("rodozo", c.criteria, problem);
    ASSERT_NO_FATAL_FAILURE(expect_accepted_optimum(dir, problem, run, c.criteria, c.optimum));
  }
}

// Runs zizuza2 with standard output into a file and sends SIGUSR1 as soon as the second
// level has written its first progress line on standard error (the arguments hold -v).
struct SignalledRun {
  int status = -1;
  std::string out, err;
};

SignalledRun run_and_signal_after_first_level(const std::vector<std::string>& args, const std::string& out_path) {
  SignalledRun result;
  int err_pipe[2];
  if (pipe(err_pipe) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, err_pipe[1]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(err_pipe[1]);
  if (spawned != 0) {
    close(err_pipe[0]);
    return result;
  }
  bool signalled = false;
  char buf[4096];
  ssize_t n;
  while ((n = read(err_pipe[0], buf, sizeof buf)) > 0) {
    result.err.append(buf, n);
    // The first level's model is stored just after its "c SAT found" line; the next
    // level's first progress line comes after that.
    const size_t sat = result.err.find("c SAT found");
    const size_t next = sat == std::string::npos ? sat : result.err.find("\nc ", sat);
    if (!signalled && next != std::string::npos && result.err.find('\n', next + 1) != std::string::npos) {
      kill(pid, SIGUSR1);
      signalled = true;
    }
  }
  close(err_pipe[0]);
  waitpid(pid, &result.status, 0);
  result.out = read_file(out_path);
  return result;
}

TEST(RodozoRealDocuments, ASignalAfterTheFirstLevelPrintsAnAcceptedSolution) {
  TempDir dir;
  const std::string problem = decompress_real(dir, "sized-install-gimp");
  SignalledRun run = run_and_signal_after_first_level(
      {bin_path("zizuza2"), "-m", "rodozo", "-v", "-c", "paranoid-size", problem}, dir.path() + "/out.txt");
  ASSERT_TRUE(WIFEXITED(run.status)) << run.err;
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  // The solver keeps writing progress lines while the signal is handled: the handler's
  // lines may come in pieces between them.
  EXPECT_NE(run.err.find("# received external signal "), std::string::npos) << run.err.substr(0, 3000);
  EXPECT_NE(run.err.find("Terminating ..."), std::string::npos);
  Installation ours;
  ASSERT_TRUE(parse_solution_block(run.out, ours)) << run.out.substr(0, 2000);
  const std::string sol = dir.write("ours.sol", solution_text(ours));
  CheckResult check = cudf_check(problem, sol);
  EXPECT_TRUE(check.accepted) << check.output;
  // At least the first level is solved: nothing is removed.
  const Document doc = parse_document(read_file(problem));
  EXPECT_EQ(cost_vector(doc, ours, "paranoid-size")[0], 0);
}

}  // namespace
