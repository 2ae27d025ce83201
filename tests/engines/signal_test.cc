// SIGTERM while an exact mode is in the middle of a stratified weighted level: the run
// prints the installation of the levels solved so far, which cudf-check accepts, and ends
// with exit code 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cudf_gen.hh"
#include "support/cudf_oracle.hh"
#include "support/run.hh"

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
  } rows[] = {{"msu1", "^# solving"}, {"rodozo", "^# solving"}};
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

}  // namespace
