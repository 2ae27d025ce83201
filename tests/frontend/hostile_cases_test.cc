// The program as a hostile user drives it: signals at awkward moments, missing or failing
// tools, memory and CPU limits, unwritable output, crafted documents and bad option values.
// One table; each row is a shell command run in a fresh folder, with the exit code and the
// lines it must (and must not) print. The command sees $Z2 (the program), $BIN (the bin
// folder, also first on PATH) and the row's files in its working folder.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/cudf_oracle.hh"
#include "support/run.hh"

namespace {

// Checks made after the run, beyond exit code and lines.
enum Extra : unsigned {
  kNone = 0,
  kSolutionAccepted = 1u << 0,  // stdout holds a solution block that cudf-check accepts for doc.cudf
  kNoTempFiles = 1u << 1,       // no pellix_* or sat4jpb_* file is left in the folder
};

struct Case {
  const char* name;
  std::string command;                                      // run by /bin/sh -c
  std::vector<std::pair<std::string, std::string>> files;  // written into the folder first
  int exit_code;
  std::vector<std::string> out_lines;   // lines of stdout, in this order (others may lie between)
  std::vector<std::string> err_lines;   // lines of stderr, in this order
  std::vector<std::string> out_absent;  // lines stdout must not hold
  unsigned extra = kNone;
};

const std::string kTiny = "package: a\nversion: 1\n\nrequest: \ninstall: a\n";

// Rows grouped by what they try; keep each group's rows together.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // ---- reading documents and option values ----
      {"a tiny document is solved", "\"$Z2\" doc.cudf", {{"doc.cudf", kTiny}}, 0,
       {"s OPTIMUM FOUND", "# beginning of solution from zizuza2", "package: a", "version: 1",
        "installed: true", "# end of solution from zizuza2"},
       {}, {"FAIL"}, kSolutionAccepted},

      // ---- exit paths: signals, tools, limits, output ----
  };
  return table;
}

// True when `lines` holds `wanted` in order.
bool holds_in_order(const std::vector<std::string>& lines, const std::vector<std::string>& wanted,
                    std::string& missing) {
  size_t at = 0;
  for (const std::string& w : wanted) {
    while (at < lines.size() && lines[at] != w) ++at;
    if (at == lines.size()) {
      missing = w;
      return false;
    }
    ++at;
  }
  return true;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HostileCase : public ::testing::TestWithParam<Case> {};

TEST_P(HostileCase, ExitCodeAndLines) {
  const Case& c = GetParam();
  TempDir dir;
  for (const auto& f : c.files) dir.write(f.first, f.second);
  const std::string bin = bin_path("");
  const std::string script = "Z2='" + bin_path("zizuza2") + "'; BIN='" + bin.substr(0, bin.size() - 1) +
                             "'; PATH=\"$BIN:$PATH\"; export Z2 BIN PATH; " + c.command;
  const RunResult r = run_program({"/bin/sh", "-c", script}, "", dir.path());
  const std::string context = std::string(c.name) + "\n--- stdout\n" + r.out + "--- stderr\n" + r.err;
  EXPECT_EQ(r.exit_code, c.exit_code) << context;
  std::string missing;
  EXPECT_TRUE(holds_in_order(split_lines(r.out), c.out_lines, missing)) << "stdout lacks: " << missing << "\n"
                                                                        << context;
  EXPECT_TRUE(holds_in_order(split_lines(r.err), c.err_lines, missing)) << "stderr lacks: " << missing << "\n"
                                                                        << context;
  for (const std::string& line : split_lines(r.out))
    for (const std::string& absent : c.out_absent) EXPECT_NE(line, absent) << context;
  if (c.extra & kSolutionAccepted) {
    cudf_oracle::Installation installed;
    ASSERT_TRUE(cudf_oracle::parse_solution_block(r.out, installed)) << context;
    const std::string solution = dir.write("solution.out", cudf_oracle::solution_text(installed));
    const cudf_oracle::CheckResult check = cudf_oracle::cudf_check(dir.path() + "/doc.cudf", solution);
    EXPECT_TRUE(check.accepted) << check.output << "\n" << context;
  }
  if (c.extra & kNoTempFiles) {
    const RunResult ls = run_program({"/bin/sh", "-c", "ls | grep -E '^(pellix|sat4jpb)_' || true"}, "", dir.path());
    EXPECT_EQ(ls.out, "") << context;
  }
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string n;
  for (const char* p = info.param.name; *p; ++p) n += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return std::to_string(info.index) + "_" + n;
}

INSTANTIATE_TEST_SUITE_P(Table, HostileCase, ::testing::ValuesIn(cases()), case_name);

}  // namespace
