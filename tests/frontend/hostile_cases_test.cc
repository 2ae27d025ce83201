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
      // Versions are read exactly, from 1 to 2^32 - 1.
      {"the largest version", "\"$Z2\" doc.cudf",
       {{"doc.cudf", "package: a\nversion: 4294967295\n\nrequest: \ninstall: a\n"}}, 0,
       {"package: a", "version: 4294967295"}, {}, {}, kSolutionAccepted},
      {"a version past 2^32 - 1", "\"$Z2\" doc.cudf",
       {{"doc.cudf", "package: a\nversion: 4294967297\n\nrequest: \ninstall: a\n"}}, 1,
       {"ERROR(PARSER): 2: invalid version 4294967297 (a version is an integer from 1 to 4294967295)"},
       {}, {"s OPTIMUM FOUND", "version: 1"}},
      {"versions 1 and 2^32 + 1 of one package", "\"$Z2\" doc.cudf",
       {{"doc.cudf", "package: a\nversion: 1\n\npackage: a\nversion: 4294967297\n\nrequest: \ninstall: a\n"}}, 1,
       {"ERROR(PARSER): 5: invalid version 4294967297 (a version is an integer from 1 to 4294967295)"},
       {}, {"s OPTIMUM FOUND"}},
      {"a negative version", "\"$Z2\" doc.cudf",
       {{"doc.cudf", "package: a\nversion: -3\n\nrequest: \ninstall: a\n"}}, 1,
       {"ERROR(PARSER): 2: invalid version -3 (a version is an integer from 1 to 4294967295)"},
       {}, {"s OPTIMUM FOUND", "version: 4294967293"}},
      {"version 0", "\"$Z2\" doc.cudf",
       {{"doc.cudf", "package: a\nversion: 0\n\nrequest: \ninstall: a\n"}}, 1,
       {"ERROR(PARSER): 2: invalid version 0 (a version is an integer from 1 to 4294967295)"}, {},
       {"s OPTIMUM FOUND"}},
      {"a constraint version past 2^32 - 1", "\"$Z2\" doc.cudf",
       {{"doc.cudf", kTiny + "install: a < 99999999999999999999\n"}}, 1,
       {"ERROR(PARSER): 6: invalid version 99999999999999999999 (a version is an integer from 1 to "
        "4294967295)"},
       {}, {"s OPTIMUM FOUND"}},
      // Skipped text of any length; only a real lexeme is bounded.
      {"a long comment line", "\"$Z2\" doc.cudf",
       {{"doc.cudf", "#" + std::string(300, 'c') + "\n" + kTiny}}, 0, {"package: a"}, {}, {},
       kSolutionAccepted},
      {"many empty lines in a row", "\"$Z2\" doc.cudf",
       {{"doc.cudf", "package: b\nversion: 1\n" + std::string(300, '\n') + kTiny}}, 0,
       {"package: a"}, {}, {}, kSolutionAccepted},
      {"long request and preamble lines", "\"$Z2\" doc.cudf",
       {{"doc.cudf", "preamble: " + std::string(300, 'p') + "\n\npackage: a\nversion: 1\n\nrequest: " +
                         std::string(300, 'r') + "\ninstall: a\n"}},
       0, {"package: a"}, {}, {}, kSolutionAccepted},
      {"a long package name", "\"$Z2\" doc.cudf",
       {{"doc.cudf", "package: " + std::string(300, 'n') + "\nversion: 1\n\nrequest: \ninstall: " +
                         std::string(300, 'n') + "\n"}},
       0, {"package: " + std::string(300, 'n')}, {}, {}, kSolutionAccepted},
      {"a lexeme longer than the scanner holds",
       "{ printf 'package: a\\nversion: 1\\n\\npackage: '; head -c 3000000 /dev/zero | tr '\\0' n; "
       "printf '\\n'; } | \"$Z2\"",
       {}, 1, {}, {"OUT OF BUFFER SPACE: line 4 holds a token of more than 1048576 bytes"}},
      // Malformed stanzas and trailing text: reported with their line, nothing solved.
      {"a stanza without a package line", "\"$Z2\" doc.cudf",
       {{"doc.cudf", "package: a\nversion: 1\n\nversion: 2\ndepends: b\n\nrequest: \ninstall: a\n"}}, 1,
       {"ERROR(PARSER): 4: syntax error, a stanza without a \"package:\" line"}, {},
       {"s OPTIMUM FOUND"}},
      {"a request line after an empty line", "\"$Z2\" doc.cudf",
       {{"doc.cudf", kTiny + "\nremove: a\n"}}, 1,
       {"ERROR(PARSER): 7: syntax error, a stanza without a \"package:\" line"}, {},
       {"s OPTIMUM FOUND"}},
      {"a repeated version", "\"$Z2\" doc.cudf",
       {{"doc.cudf", "package: a\nversion: 1\nversion: 2\n\nrequest: \ninstall: a\n"}}, 1,
       {"ERROR(PARSER): 3: syntax error, a second \"version:\" line in the stanza of a"}, {},
       {"s OPTIMUM FOUND"}},
      {"installed given twice", "\"$Z2\" doc.cudf",
       {{"doc.cudf", "package: a\nversion: 1\ninstalled: true\ninstalled: false\n\nrequest: \ninstall: a\n"}}, 1,
       {"ERROR(PARSER): 4: syntax error, a second \"installed:\" line in the stanza of a"}, {},
       {"s OPTIMUM FOUND"}},
      {"a repeated size property", "\"$Z2\" -c paranoid-size doc.cudf",
       {{"doc.cudf", "package: a\nversion: 1\ninstalledsize: 5\ninstalledsize: 6\n\nrequest: \ninstall: a\n"}}, 1,
       {"ERROR(PARSER): 4: syntax error, a second \"installedsize:\" line in the stanza of a"}, {},
       {"s OPTIMUM FOUND"}},
      {"a stanza without a version", "\"$Z2\" doc.cudf",
       {{"doc.cudf", "package: a\ninstalled: true\n\nrequest: \ninstall: a\n"}}, 1,
       {"ERROR(PARSER): 1: syntax error, the stanza of a has no \"version:\" line"}, {},
       {"s OPTIMUM FOUND"}},
      {"a stanza after the request", "\"$Z2\" doc.cudf",
       {{"doc.cudf", kTiny + "package: b\nversion: 1\n"}}, 1,
       {"ERROR(PARSER): 6: syntax error, unexpected PACKAGE, expecting end of file"}, {},
       {"s OPTIMUM FOUND", "# beginning of solution from zizuza2"}},
      {"a bare word at the end of the file", "\"$Z2\" doc.cudf",
       {{"doc.cudf", kTiny + "foo"}}, 1, {"LEXER ERROR: 6:"}, {},
       {"s OPTIMUM FOUND", "# beginning of solution from zizuza2"}},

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
