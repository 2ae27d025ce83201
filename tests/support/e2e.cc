/*
 * Runs the zizuza2 binary as a child process, filters its printed lines by prefix, and judges the
 * installation it prints. The out text of a RunResult feeds both the line filters and
 * expect_accepted_optimum, which turns the parsed installation back into a file for cudf-check and
 * recomputes its cost vector from the problem. Files handed between programs lie in the caller's
 * TempDir, so that object must outlive the returned paths.
 */
#include "support/e2e.hh"

#include <gtest/gtest.h>

#include <cstdlib>

namespace cudf_oracle {

// The size 9 is repeated in the header's extern declaration: a list added here changes both.
const char* const kProgramCriteria[9] = {"paranoid",     "paranoid-size", "trendy-size", "upgrade",
                                         "dist-upgrade", "embedded",      "slowlink",
                                         "-count(new),+count(up)",
                                         "+count(removed),-sum(changed,installedsize)"};

std::string describe(const Installation& s) {
  std::string out;
  for (auto& p : s) out += p.first + "=" + std::to_string(p.second) + " ";
  return out;
}

std::string describe(const std::vector<long long>& v) {
  std::string out;
  for (long long x : v) out += std::to_string(x) + " ";
  return out;
}

std::string describe(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& x : v) out += x + " ";
  return out;
}

std::vector<std::string> level_costs(const std::string& out) {
  std::vector<std::string> costs;
  // Searching backwards from position 0 tests the prefix only, so "o 12" gives "12" and a line
  // with "o " further in is skipped.
  for (const std::string& line : split_lines(out))
    if (line.rfind("o ", 0) == 0) costs.push_back(line.substr(2));
  return costs;
}

std::vector<std::string> status_lines(const std::string& out) {
  std::vector<std::string> lines;
  for (const std::string& line : split_lines(out))
    if (line.rfind("s ", 0) == 0 || line.rfind("o ", 0) == 0) lines.push_back(line);
  return lines;
}

std::string status_and_progress_lines(const std::string& out) {
  std::string bad;
  bool in_block = false;
  for (const std::string& line : split_lines(out)) {
    // Both marker lines start with "#", so neither can match the prefixes tested below. A block
    // without an end marker hides everything after it.
    if (line.rfind("# beginning of solution", 0) == 0) in_block = true;
    if (line.rfind("# end of solution", 0) == 0) in_block = false;
    if (!in_block && (line.rfind("s ", 0) == 0 || line.rfind("o ", 0) == 0 || line.rfind("c Min", 0) == 0 ||
                      line.rfind("c SAT", 0) == 0))
      bad += line + "\n";
  }
  return bad;
}

std::string decompress_real(const TempDir& dir, const std::string& name) {
  const std::string path = std::string(Z2_SHARED_DIR) + "/bench/real/" + name + ".cudf.xz";
  RunResult xz = run_program({"xz", "-dc", path});
  EXPECT_EQ(xz.exit_code, 0) << path;
  // The captured text is written even when xz fails, so the returned path then names an empty or
  // partial file.
  return dir.write(name + ".cudf", xz.out);
}

uint64_t env_sample_size(const char* variable, uint64_t fallback) {
  const char* n = std::getenv(variable);
  // A variable that is set but empty or not numeric gives 0, not the fallback.
  return n ? std::strtoull(n, nullptr, 10) : fallback;
}

RunResult run_zizuza2(const std::string& mode, const std::string& criteria, const std::string& problem,
                      const std::vector<std::string>& flags) {
  std::vector<std::string> argv = {bin_path("zizuza2"), "-m", mode, "-c", criteria};
  argv.insert(argv.end(), flags.begin(), flags.end());
  // The problem goes last, after the flags. No shell is involved, so the parentheses in the
  // criteria need no quoting.
  argv.push_back(problem);
  return run_program(argv);
}

void expect_accepted_optimum(const TempDir& dir, const std::string& problem, const RunResult& run,
                             const std::string& criteria, const std::vector<long long>& optimum) {
  ASSERT_EQ(run.exit_code, 0) << run.err;
  Installation ours;
  ASSERT_TRUE(parse_solution_block(run.out, ours)) << run.out.substr(0, 2000);
  // A second call with the same dir overwrites ours.sol.
  const std::string sol = dir.write("ours.sol", solution_text(ours));
  CheckResult check = cudf_check(problem, sol);
  EXPECT_TRUE(check.accepted) << check.output;
  const Document doc = parse_document(read_file(problem));
  // Compared as text so that a failure shows both vectors whole: {-3, 0} reads "-3 0 ".
  EXPECT_EQ(describe(cost_vector(doc, ours, criteria)), describe(optimum));
}

}  // namespace cudf_oracle
