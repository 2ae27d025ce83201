// SIGTERM while an exact mode is in the middle of a stratified weighted level: the run
// prints the installation of the levels solved so far, which cudf-check accepts, and ends
// with exit code 0. SIGTERM at any moment of a run's end: the block is printed once and
// whole, never mixed with the status and progress lines of the levels still running. A
// handled signal at any moment of a run's start: taken, never the end of the process.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cudf_gen.hh"
#include "support/cudf_oracle.hh"
#include "support/run.hh"
#include "support/signal_sweep.hh"

namespace {

// n + 1 pigeons p<i>, each needing one of n holes (a hole takes one pigeon) or its own
// way out x<i>, whose sizes all differ: the size level has n + 1 distinct weights, so it
// is solved stratum by stratum, and proving its optimum (the least way out) takes a
// pigeonhole proof that no core-guided search finishes for n = 11. Nothing is installed:
// the removal level before it is solved at once.
std::string weighted_pigeonhole(int n) {
  return cudf_gen::pigeonhole(n, [](int i) { return uint64_t(1000 + 37 * i); });
}

int count_lines_with_prefix(const std::string& text, const std::string& prefix) {
  int n = 0;
  for (const std::string& line : split_lines(text)) n += line.compare(0, prefix.size(), prefix) == 0;
  return n;
}

TEST(SignalDuringWeightedLevel, PrintsAnInstallationCudfCheckAccepts) {
  const struct {
    const char* mode;
    const char* ready;  // waited for in err, then the level after it has started
  } rows[] = {{"msu1", "^# solving"}, {"rodozo", "^# solving"}, {"msu3", "^# solving"},
              {"binc", "^# solving"}, {"bincb", "^# solving"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.mode);
    TempDir dir;
    const std::string doc = dir.write("doc.cudf", weighted_pigeonhole(11));
    // Level 0 takes milliseconds; a second later the size level is deep in its search.
    const std::string script =
        "\"$0\" -m \"$1\" -c '-count(removed),-sum(solution,installedsize)' doc.cudf > out 2> err &\n"
        "pid=$!; i=0\n"
        "until grep -q \"$2\" err; do i=$((i+1)); [ $i -gt 600 ] && break; sleep 0.05; done\n"
        "sleep 1; kill -TERM $pid; wait $pid; echo $? > rc\n";
    RunResult r = run_program({"/bin/sh", "-c", script, bin_path("zizuza2"), row.mode, row.ready}, "", dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string out = read_file(dir.path() + "/out"), err = read_file(dir.path() + "/err");
    EXPECT_EQ(read_file(dir.path() + "/rc"), "0\n") << err;
    EXPECT_NE(err.find("# received external signal 15("), std::string::npos) << err;
    EXPECT_NE(err.find("Terminating ..."), std::string::npos) << err;
    // Stopped inside the size level: at most the removal level reports a cost.
    EXPECT_LE(count_lines_with_prefix(out, "o "), 1) << out;
    cudf_oracle::Installation solution;
    ASSERT_TRUE(cudf_oracle::parse_solution_block(out, solution)) << out;
    const std::string solution_path = dir.write("solution.cudf", cudf_oracle::solution_text(solution));
    const cudf_oracle::CheckResult check = cudf_oracle::cudf_check(doc, solution_path);
    EXPECT_TRUE(check.accepted) << check.output;
  }
}

// n installed packages, each with a newer, larger version that needs the next name: every
// level of trendy-size and paranoid-size has soft clauses, notuptodate alone finds some
// thousand cores (a progress line each with -v), and the solution holds n stanzas.
std::string upgradable_doc(int n) {
  std::string doc = "preamble: \nproperty: installedsize: int = [0]\n\n";
  for (int i = 0; i < n; ++i) {
    const std::string p = "p" + std::to_string(i);
    doc += "package: " + p + "\nversion: 1\ninstalled: true\nconflicts: " + p + "\ninstalledsize: 10\n\n";
    doc += "package: " + p + "\nversion: 2\nconflicts: " + p + "\ninstalledsize: 20\ndepends: p" +
           std::to_string((i + 1) % n) + "\n\n";
  }
  return doc + "request: \ninstall: p0\n";
}

// The main thread prints the status lines (and with -v the progress lines) of the later
// levels while the signal thread prints the block of the first: the sweep lands in that
// stretch many times, and in the final print and the teardown as well.
TEST(SignalAcrossTheEndOfARun, EveryPrintedBlockIsWholeAndAccepted) {
  const struct {
    const char* mode;
    const char* criteria;
    bool verbose;
  } rows[] = {{"msu1", "trendy-size", false}, {"msu1", "trendy-size", true}, {"bincb", "paranoid-size", true}};
  TempDir dir;
  const std::string doc = dir.write("doc.cudf", upgradable_doc(1000));
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.mode) + " " + row.criteria + (row.verbose ? " -v" : ""));
    signal_sweep::Sweep sweep;
    sweep.argv = {bin_path("zizuza2"), "-m", row.mode, "-c", row.criteria};
    if (row.verbose) sweep.argv.push_back("-v");
    sweep.argv.push_back(doc);
    sweep.problem = doc;
    sweep.dir = dir.path();
    sweep.runs = 24;
    EXPECT_EQ(signal_sweep::run(sweep), "");
  }
}

// Each handled signal at moments spread over a whole run from its exec (an unsignalled
// run's length, idle or loaded machine alike), many while the program loads,
// builds its static objects and begins main, before its signal thread or encoder exists:
// the run prints FAIL and "interrupted before a solution was found" (or, past its end,
// its solution) and ends with 0. Only a signal that comes before the program's own code
// has run may end it.
TEST(SignalAtStartUp, IsTakenOnceTheProgramRuns) {
  const struct {
    int signal_number;
    const char* mode;
  } rows[] = {{SIGTERM, "msu1"}, {SIGINT, "rodozo"}, {SIGHUP, "msu3"}, {SIGUSR1, "msu1"}, {SIGXCPU, "rodozo"}};
  TempDir dir;
  const std::string doc = dir.write("doc.cudf", "package: a\nversion: 1\n\nrequest: \ninstall: a\n");
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("signal ") + std::to_string(row.signal_number) + ", mode " + row.mode);
    signal_sweep::StartUp sweep;
    sweep.argv = {bin_path("zizuza2"), "-m", row.mode, doc};
    sweep.dir = dir.path();
    sweep.signal_number = row.signal_number;
    const signal_sweep::StartUpCounts counts = signal_sweep::run_start_up(sweep);
    EXPECT_EQ(counts.failure, "");
    // Most stops find the program running: else the sweep tested nothing.
    EXPECT_GE(counts.taken, sweep.runs / 4) << counts.before_program << " stopped before the program ran, "
                                            << counts.ended_first << " ended first";
  }
}

// The checker itself, on outputs broken the ways a shared buffer breaks them.
TEST(SignalSweepCheck, TellsWholeOutputsFromBrokenOnes) {
  const std::string head = "c ZidovoRaz (Hybrid Package Upgradability solver)\n\n# crit: -COUNT(REMOVED)\n";
  const std::string stanza = "package: a\nversion: 1\ninstalled: true\n\n";
  const std::string begin = "# beginning of solution from zizuza2\n", end = "# end of solution from zizuza2\n";
  const struct {
    std::string out;
    bool interrupted;
    bool whole;
  } rows[] = {
      {head + "s OPTIMUM FOUND\no 0\n" + begin + stanza + end, false, true},
      {head + begin + end, false, true},
      {head + "FAIL\ninterrupted before a solution was found\n", true, true},
      {head + "FAIL\ninterrupted before a solution was found\n", false, false},
      {head + "s OPTIMUM FOUND\n" + begin + stanza + end, false, false},  // the cost line lost
      {head + begin + "package: s OPTIMUM FOUNDa\nversion: 1\ninstalled: true\n\n" + end, false, false},
      {head + begin + "package: a\nvers" + end, false, false},
      {head + begin + stanza + stanza + end, false, false},
      {head + begin + stanza + "package: a\nversion: 2\ninstalled: true\n\n" + end, false, true},
      {head + begin + stanza + end + "s OPTIMUM FOUND\no 1\n", true, false},
      {head + begin + stanza + end + begin + stanza + end, true, false},
      {head + begin + stanza, true, false},
      {head + begin + stanza + "# end of solution from zizuza2", false, false},
      {head + "s OPTIMUM FOUNDc current cost: 1; core size: 2\n" + begin + end, false, false},
  };
  for (const auto& row : rows) {
    std::string block;
    const std::string failure = signal_sweep::check_output(row.out, row.interrupted, block);
    EXPECT_EQ(failure.empty(), row.whole) << row.out << "\n" << failure;
  }
}

// The log checker, on the run log whole and cut the ways two unsynchronised writers cut it.
TEST(SignalSweepCheck, TellsWholeLogsFromBrokenOnes) {
  const std::string start = "# solving \n";
  const struct {
    std::string err;
    bool whole;
  } rows[] = {
      {start + "# solving time: 0.030718--0.012s\n# sol printing (0.0307)\n# sol printed\n", true},
      {start + "# received external signal 15(0.030718)\n# sol printing (1e-05)\nno solution\n# sol printed\n"
               "Terminating ...\n", true},
      {"Package p1: 1 does not have attributes\nc SAT found, ts: 0.1\nc Min unsat cost LB: 3, ts: 0.2, CS: 1\n", true},
      {start + "# received external signal 15(0.030718# solving time: 0.030718)\n--0.01s\n", false},
      {"# received external signal Package p25927e ved external signal p25927: 1 does not have attributes\n", false},
      {start + "# sol printed", false},
      {start + "Terminating ...\nPPackage p2: 1 does not have attributes\n", false},
  };
  for (const auto& row : rows) EXPECT_EQ(signal_sweep::check_log(row.err).empty(), row.whole) << row.err;
}

}  // namespace
