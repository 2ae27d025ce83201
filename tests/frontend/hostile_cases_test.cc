// The program as a hostile user drives it: signals at awkward moments, missing or failing
// tools, memory and CPU limits, unwritable output, crafted documents and bad option values.
// One table; each row is a shell command run in a fresh folder, with the exit code and the
// lines it must (and must not) print. The command sees $Z2 (the program), $BIN (the bin
// folder, also first on PATH), $SAT4J (the sat4j class path) and the row's files in its
// working folder, and the shell function
//   signal_at SIGNAL WHEN COMMAND...
// which runs COMMAND with its output in the files out and err, sends SIGNAL once WHEN
// holds (out:REGEX or err:REGEX, a line of that file matches; file:GLOB, a file of the
// folder matches), waits for it, copies out and err to the row's own streams and returns
// COMMAND's exit code. An expected line ending in '*' matches every line with that prefix.
#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/cudf_gen.hh"
#include "support/cudf_oracle.hh"
#include "support/run.hh"
#include "support/signal_sweep.hh"
#include "support/stand_in.hh"

namespace {

// Checks made after the run, beyond exit code and lines.
enum Extra : unsigned {
  kNone = 0,
  kSolutionAccepted = 1u << 0,  // stdout holds a solution block that cudf-check accepts for doc.cudf
  kNoTempFiles = 1u << 1,       // no pellix_* or sat4jpb_* file is left in the folder
  kNoProcessLeft = 1u << 2,     // no process whose working folder is the row's outlives the row
  kNoSanitizer = 1u << 3,       // skipped in sanitizer builds (memory limits, shadow memory)
  kWholeOutput = 1u << 4,       // every stdout line whole, one solution block and nothing after it
  kWholeLog = 1u << 5,          // every stderr line whole, of one of the run log's forms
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
  std::vector<std::string> err_absent = {};  // lines stderr must not hold
};

const std::string kTiny = "package: a\nversion: 1\n\nrequest: \ninstall: a\n";

// n + 1 pigeons p<i>, each needing one of n holes h<i>x<j> (a hole takes one pigeon) or
// its own way out x<i> of size 1. Nothing is installed, so nothing can be removed; the
// least size, 1, takes a pigeonhole proof that no core-guided search or sat4j finishes
// for n = 11, while any solution is found at once. Small n is quick for every mode.
std::string pigeonhole_doc(int n) {
  return cudf_gen::pigeonhole(n, [](int) { return uint64_t{1}; });
}

// The pigeonhole as the paranoid criteria see it: holes h1..hn installed; pigeons
// p1..p(n+1), each needing one of its own ways s<i>-<j> into hole j (which depends on h<j>
// and conflicts with every other pigeon's way into it) or its way out x<i>, which depends
// on e<i> and has size 1000 + 37i. Removing nothing is found at once; the least number of
// changes, 2n + 3, takes the pigeonhole proof.
std::string installed_holes_doc(int n) {
  std::string doc = "preamble: \nproperty: installedsize: int = [0]\n\n";
  for (int j = 1; j <= n; ++j) doc += "package: h" + std::to_string(j) + "\nversion: 1\ninstalled: true\n\n";
  std::string request = "request: \ninstall: ";
  for (int i = 1; i <= n + 1; ++i) {
    const std::string p = std::to_string(i);
    doc += "package: p" + p + "\nversion: 1\ndepends: ";
    for (int j = 1; j <= n; ++j) doc += "s" + p + "-" + std::to_string(j) + " | ";
    doc += "x" + p + "\n\npackage: x" + p + "\nversion: 1\ndepends: e" + p + "\ninstalledsize: " +
           std::to_string(1000 + 37 * i) + "\n\npackage: e" + p + "\nversion: 1\n\n";
    for (int j = 1; j <= n; ++j) {
      doc += "package: s" + p + "-" + std::to_string(j) + "\nversion: 1\ndepends: h" + std::to_string(j) +
             "\nconflicts: ";
      for (int k = 1, first = 1; k <= n + 1; ++k)
        if (k != i) {
          doc += (first ? "" : ", ") + ("s" + std::to_string(k) + "-" + std::to_string(j));
          first = 0;
        }
      doc += "\n\n";
    }
    request += (i > 1 ? ", p" : "p") + p;
  }
  return doc + request + "\n";
}

// Level 0 (removals) is solved at once, level 1 (the pigeonhole) not for a long time.
const char* const kTwoLevels = "-c '-count(removed),-sum(solution,installedsize)'";

// A pellix2 that says it started and then ignores SIGTERM, for 30 seconds.
const std::string kStubbornPellix = with_stand_in("pellix2", "touch started\ntrap \"\" TERM\nexec sleep 30");

// The end of a stand-in java that runs the real one (found on PATH past the stand-ins).
const std::string kRealJava = "PATH=${PATH#*/stub:}\nexec java \"$@\"";

// The end of a stand-in that says it started and never ends: it starts a process that
// ignores SIGTERM, and both sleep for ever.
const std::string kEndless = "touch started\n(trap '' TERM; exec sleep 100000) &\nexec sleep 100000";
const std::string kEndlessPellix = with_stand_in("pellix2", kEndless);
const std::string kEndlessJava = with_stand_in("java", kEndless);
// A run that must end by itself, bounded so that one that does not fails its row (exit
// code 137) rather than hanging.
const std::string kBounded = "timeout -s KILL 300 ";

const std::vector<std::pair<std::string, std::string>> kHard = {{"doc.cudf", pigeonhole_doc(11)}};

// Three sizes of 2^62 - 1: their sum does not fit in 64 bits.
const std::string kHugeSizes =
    "package: a\nversion: 1\ninstalledsize: 4611686018427387903\n\n"
    "package: b\nversion: 1\ninstalledsize: 4611686018427387903\n\n"
    "package: c\nversion: 1\ninstalledsize: 4611686018427387903\n\n"
    "request: \ninstall: a, b, c\n";

// a is requested; b (size 5) and c (size -100) are not.
const std::string kSignedSizes =
    "preamble: \nproperty: installedsize: int = [0]\n\n"
    "package: a\nversion: 1\ninstalledsize: 10\n\n"
    "package: b\nversion: 1\ninstalledsize: 5\n\n"
    "package: c\nversion: 1\ninstalledsize: -100\n\n"
    "request: \ninstall: a\n";

// 6,000 installed packages that stay installed: a solution of some 180 KB, more than a
// pipe holds.
const char* const kManyInstalled =
    "awk 'BEGIN { for (i = 0; i < 6000; i++) printf \"package: p%d\\nversion: 1\\ninstalled: true\\n\\n\", i; "
    "print \"request: \"; print \"install: p0\" }' > doc.cudf && ";

// n + 1 pigeons p<i>, each needing one of n holes h<i>x<j> (a hole takes one pigeon), with
// no way out: unsatisfiable. The installed package gives the first level (removals) a
// soft clause, so sat4j gets a file with an objective.
std::string unsatisfiable_pigeonhole_doc(int n) {
  std::string doc = "package: kept\nversion: 1\ninstalled: true\n\n";
  for (int i = 0; i <= n; ++i) {
    const std::string p = std::to_string(i);
    doc += "package: p" + p + "\nversion: 1\ndepends: ";
    for (int j = 0; j < n; ++j) doc += (j ? " | h" : "h") + p + "x" + std::to_string(j);
    doc += "\n\n";
    for (int j = 0; j < n; ++j) {
      doc += "package: h" + p + "x" + std::to_string(j) + "\nversion: 1\nconflicts: ";
      std::string others;
      for (int k = 0; k <= n; ++k)
        if (k != i) others += (others.empty() ? "h" : ", h") + std::to_string(k) + "x" + std::to_string(j);
      doc += others + "\n\n";
    }
  }
  doc += "request: \ninstall: ";
  for (int i = 0; i <= n; ++i) doc += (i ? ", p" : "p") + std::to_string(i);
  return doc + "\n";
}

const std::vector<std::pair<std::string, std::string>> kUnsatisfiable = {
    {"doc.cudf", unsatisfiable_pigeonhole_doc(3)}};
const std::vector<std::string> kUnsatisfiableLines = {"s UNSATISFIABLE", "FAIL", "no solution (UNSAT)"};

// A java that only says sat4j gave up, as sat4j does on some problems without a solution.
const std::string kGivingUpJava = with_stand_in("java", "echo \"s UNKNOWN\"");

// Sizes that make the levels of the size criteria weighted.
const std::string kSized =
    "package: a\nversion: 1\ninstalledsize: 5\n\npackage: b\nversion: 1\ninstalledsize: 7\n\n"
    "package: c\nversion: 1\ninstalledsize: 3\ndepends: a | b\n\nrequest: \ninstall: c\n";
const std::string kPm2Refusal = "Error! Currently the WPM2 algorithm is not supported.";

// Removing b is the only way to install a = 2, and c comes with it: both levels of the
// default criteria have a core (removed 1, changed 3).
const std::string kChanges =
    "package: a\nversion: 1\ninstalled: true\n\npackage: a\nversion: 2\nconflicts: b\n\n"
    "package: b\nversion: 1\ninstalled: true\n\npackage: c\nversion: 1\ndepends: a\n\n"
    "request: \ninstall: a = 2, c\n";

// 1,000 installed packages, each with a newer, larger version that needs the next one:
// trendy-size has work on every level, a thousand progress lines with -v, and a solution
// of 1,000 stanzas.
const char* const kUpgradable =
    "awk 'BEGIN { print \"preamble: \"; print \"property: installedsize: int = [0]\"; print \"\"; "
    "for (i = 0; i < 1000; i++) printf \"package: p%d\\nversion: 1\\ninstalled: true\\nconflicts: p%d\\n"
    "installedsize: 10\\n\\npackage: p%d\\nversion: 2\\nconflicts: p%d\\ninstalledsize: 20\\ndepends: p%d\\n\\n\", "
    "i, i, i, i, (i + 1) % 1000; print \"request: \"; print \"install: p0\" }' > doc.cudf && ";

// A ring of n packages p<i>, each needing the next and a<i> (size 9) or b<i> (size 1):
// the first model the solvers find takes every a<i>, the optimum every b<i>, and proving
// it takes a core per package, with memory that grows with n beyond the first level's.
std::string sized_choices(int n) {
  const std::string count = std::to_string(n);
  return "awk 'BEGIN { print \"preamble: \"; print \"property: installedsize: int = [0]\"; print \"\"; "
         "for (i = 0; i < " + count + "; i++) printf \"package: p%d\\nversion: 1\\ndepends: p%d, a%d | b%d\\n\\n"
         "package: a%d\\nversion: 1\\ninstalledsize: 9\\n\\npackage: b%d\\nversion: 1\\ninstalledsize: 1\\n\\n\", "
         "i, (i + 1) % " + count + ", i, i, i, i; print \"request: \"; print \"install: p0\" }' > doc.cudf && ";
}

const std::vector<std::string> kUsageLines = {"Error parsing options. Exiting.", "Usage: *", "Options:"};
const std::string kOutputFailed = "Cannot write to standard output. Exiting.";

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
      // The stanza's own name, not the last name of a list line before the error.
      {"a repeated version after a depends line", "\"$Z2\" doc.cudf",
       {{"doc.cudf", "package: a\nversion: 1\ndepends: b | c\nversion: 2\n\nrequest: \ninstall: a\n"}}, 1,
       {"ERROR(PARSER): 4: syntax error, a second \"version:\" line in the stanza of a"}, {},
       {"s OPTIMUM FOUND"}},
      {"a stanza without a version, with conflicts", "\"$Z2\" doc.cudf",
       {{"doc.cudf", "package: a\nconflicts: b\n\nrequest: \ninstall: a\n"}}, 1,
       {"ERROR(PARSER): 1: syntax error, the stanza of a has no \"version:\" line"}, {},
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
      // A package without the attributes that dist-upgrade aligns by: said, and left out
      // of that criterion only.
      {"a package without the attributes of a criterion", "\"$Z2\" -c dist-upgrade doc.cudf",
       {{"doc.cudf", kTiny}}, 0, {"s OPTIMUM FOUND", "package: a", "# end of solution from zizuza2"},
       {"Package a: 1 does not have attributes"}, {"FAIL"}, kSolutionAccepted},

      // ---- exit paths: signals, tools, limits, output ----
      // A signal once a level is proven prints that level's model, in every mode.
      {"msu1 interrupted after a level", std::string("signal_at INT 'out:^o 0$' \"$Z2\" ") + kTwoLevels + " doc.cudf",
       kHard, 0, {"s OPTIMUM FOUND", "o 0", "# beginning of solution from zizuza2", "# end of solution from zizuza2"},
       {"# received external signal 2(*", "Terminating ..."}, {"FAIL", "no solution (UNSAT)"},
       kSolutionAccepted | kNoTempFiles},
      {"msu3 interrupted after a level", std::string("signal_at TERM 'out:^o 0$' \"$Z2\" -m msu3 ") + kTwoLevels + " doc.cudf",
       kHard, 0, {"s OPTIMUM FOUND", "o 0", "# end of solution from zizuza2"}, {"# received external signal 15(*"},
       {"FAIL"}, kSolutionAccepted},
      {"pm2 interrupted after a level", std::string("signal_at HUP 'out:^o 0$' \"$Z2\" -m pm2 ") + kTwoLevels + " doc.cudf",
       kHard, 0, {"s OPTIMUM FOUND", "o 0", "# end of solution from zizuza2"}, {"# received external signal 1(*"},
       {"FAIL"}, kSolutionAccepted},
      {"pm2l interrupted after a level", std::string("signal_at USR1 'out:^o 0$' \"$Z2\" -m pm2l ") + kTwoLevels + " doc.cudf",
       kHard, 0, {"s OPTIMUM FOUND", "o 0", "# end of solution from zizuza2"}, {"# received external signal 10(*"},
       {"FAIL"}, kSolutionAccepted},
      {"binc interrupted after a level", std::string("signal_at INT 'out:^o 0$' \"$Z2\" -m binc ") + kTwoLevels + " doc.cudf",
       kHard, 0, {"s OPTIMUM FOUND", "o 0", "# end of solution from zizuza2"}, {"# received external signal 2(*"},
       {"FAIL"}, kSolutionAccepted},
      {"bincb interrupted after a level", std::string("signal_at INT 'out:^o 0$' \"$Z2\" -m bincb ") + kTwoLevels + " doc.cudf",
       kHard, 0, {"s OPTIMUM FOUND", "o 0", "# end of solution from zizuza2"}, {"# received external signal 2(*"},
       {"FAIL"}, kSolutionAccepted},
      // (Level 0 has no soft clauses and needs no sat4j run; java says when its run for
      // level 1 has started: the signal then finds it running.)
      {"sat4j interrupted after a level",
       with_stand_in("java", "touch started\n" + kRealJava) + "signal_at INT file:started \"$Z2\" -m sat4j " +
           kTwoLevels + " doc.cudf",
       kHard, 0,
       {"s OPTIMUM FOUND", "o 0", "# end of solution from zizuza2"}, {"# received external signal 2(*"}, {"FAIL"},
       kSolutionAccepted | kNoTempFiles | kNoProcessLeft},
      // A signal while the approximation runs: the exact level's model; the enumerator,
      // which ignores SIGTERM, is killed after its grace period and its files removed.
      {"interrupted while approximating", kStubbornPellix + "signal_at TERM file:started \"$Z2\" -a 1 " + kTwoLevels + " doc.cudf",
       kHard, 0, {"s OPTIMUM FOUND", "o 0", "# end of solution from zizuza2"}, {"# received external signal 15(*"},
       {"FAIL"}, kSolutionAccepted | kNoTempFiles | kNoProcessLeft},
      // A signal stops a tool's whole process group, what ignores SIGTERM included.
      {"interrupted while a forking pellix2 runs",
       kEndlessPellix + "signal_at TERM file:started \"$Z2\" -a 1 " + kTwoLevels + " doc.cudf", kHard, 0,
       {"s OPTIMUM FOUND", "o 0", "# end of solution from zizuza2"}, {"# received external signal 15(*"}, {"FAIL"},
       kSolutionAccepted | kNoTempFiles | kNoProcessLeft},
      // (Level 0 has no soft clauses and needs no sat4j run without a time limit.)
      {"interrupted while a forking java runs",
       kEndlessJava + "signal_at TERM file:started \"$Z2\" -m sat4j " + kTwoLevels + " doc.cudf", kHard, 0,
       {"s OPTIMUM FOUND", "o 0", "# end of solution from zizuza2"}, {"# received external signal 15(*"}, {"FAIL"},
       kSolutionAccepted | kNoTempFiles | kNoProcessLeft},
      // Tools that never end are stopped shortly after the time limit they were given; the
      // run goes on as for a tool that gave no answer.
      {"pellix2 that never ends", kEndlessPellix + kBounded + "\"$Z2\" -a 1 " + kTwoLevels + " doc.cudf", kHard, 0,
       {"s OPTIMUM FOUND", "o 0", "s APPROX NOT FOUND", "# beginning of solution from zizuza2",
        "# end of solution from zizuza2"},
       {"pellix2 did not end within its time limit and was stopped"}, {"FAIL", "s APPROX FOUND"},
       kSolutionAccepted | kNoTempFiles | kNoProcessLeft | kWholeOutput},
      {"pellix2 that never ends, its own limit",
       kEndlessPellix + kBounded + "\"$Z2\" -a 1 --timeout-approx 2 " + kTwoLevels + " doc.cudf", kHard, 0,
       {"s OPTIMUM FOUND", "o 0", "s APPROX NOT FOUND", "# end of solution from zizuza2"},
       {"pellix2 did not end within its time limit and was stopped"}, {"FAIL", "s APPROX FOUND"},
       kSolutionAccepted | kNoTempFiles | kNoProcessLeft | kWholeOutput},
      {"pellix2 that never ends after the exact limit",
       kEndlessPellix + kBounded + "\"$Z2\" --timeout-exact 0.01 --timeout-approx 1 " + kTwoLevels + " doc.cudf",
       kHard, 0, {"c interrupted!", "s APPROX NOT FOUND", "# end of solution from zizuza2"},
       {"pellix2 did not end within its time limit and was stopped"}, {"FAIL", "s APPROX FOUND"},
       kSolutionAccepted | kNoTempFiles | kNoProcessLeft | kWholeOutput},
      // In mode sat4j the time limit used up before any level is solved ends the run as
      // interrupted; after a solved level the rest is approximated.
      {"java that never ends", kEndlessJava + kBounded + "\"$Z2\" -m sat4j --timeout-exact 2 doc.cudf",
       {{"doc.cudf", kTiny}}, 0, {"s OPTIMUM NOT FOUND", "FAIL", "interrupted before a solution was found"},
       {"sat4j did not end within the time limit and was stopped"},
       {"s UNSATISFIABLE", "no solution (UNSAT)", "# beginning of solution from zizuza2"},
       kNoTempFiles | kNoProcessLeft, {"sat4j found no solution within the time limit. Exiting."}},
      {"java that never ends after a level",
       with_stand_in("java", "if [ -e ran ]; then\n" + kEndless + "\nfi\ntouch ran\n" + kRealJava) + kBounded +
           "\"$Z2\" -m sat4j --timeout-exact 10 " + kTwoLevels + " doc.cudf",
       kHard, 0,
       {"s OPTIMUM FOUND", "o 0", "s APPROX CALCULATED", "o *", "# end of solution from zizuza2"},
       {"sat4j did not end within the time limit and was stopped"}, {"FAIL"},
       kSolutionAccepted | kNoTempFiles | kNoProcessLeft | kWholeOutput},
      {"sat4j with no time for the first level", "\"$Z2\" -m sat4j --timeout-exact 1e-9 doc.cudf",
       {{"doc.cudf", kTiny}}, 0,
       {"c no time left; not running sat4j.pb", "s OPTIMUM NOT FOUND", "FAIL", "interrupted before a solution was found"},
       {}, {"s UNSATISFIABLE", "no solution (UNSAT)"}, kNoTempFiles,
       {"sat4j found no solution within the time limit. Exiting."}},
      // The core-guided modes approximate instead, and the hard clauses give the solution.
      {"msu1 with no time for the first level", "\"$Z2\" --timeout-exact 1e-9 doc.cudf", {{"doc.cudf", kTiny}}, 0,
       {"c interrupted!", "s APPROX NOT FOUND", "# end of solution from zizuza2"}, {}, {"FAIL"},
       kSolutionAccepted | kNoTempFiles | kWholeOutput},
      // Before any model: no claim that there is none.
      {"interrupted before any model", "signal_at TERM 'err:^# solving' \"$Z2\" -c '-sum(solution,installedsize)' doc.cudf",
       kHard, 0, {"FAIL", "interrupted before a solution was found"}, {"# received external signal 15(*"},
       {"no solution (UNSAT)"}},
      {"interrupted while reading", "mkfifo in && { (printf 'package: a\\n'; exec sleep 30) > in & w=$!; } && "
       "signal_at INT 'out:^# crit' \"$Z2\" in; rc=$?; kill $w; exit $rc", {}, 0,
       {"FAIL", "interrupted before a solution was found"}, {}, {"no solution (UNSAT)"}},
      // The run log stays whole: the signal's line and the attribute reports the main
      // thread writes all the while (30,000 packages without attributes) never mix.
      {"a signal while the run log is written",
       "awk 'BEGIN { for (i = 0; i < 30000; i++) printf \"package: p%d\\nversion: 1\\ndepends: p%d\\n\\n\", i, "
       "(i + 1) % 30000; print \"request: \"; print \"install: p0\" }' > doc.cudf && "
       "signal_at TERM 'err:^Package ' \"$Z2\" -c upgrade doc.cudf",
       {}, 0, {"FAIL", "interrupted before a solution was found"}, {"# received external signal 15(*", "Terminating ..."},
       {"no solution (UNSAT)"}, kWholeOutput | kWholeLog},
      // A CPU-time limit warns with SIGXCPU: the held solution is printed.
      {"cpu time limit", std::string("ulimit -S -t 1 && \"$Z2\" ") + kTwoLevels + " doc.cudf", kHard, 0,
       {"o 0", "# end of solution from zizuza2"}, {"# received external signal 24(*"}, {"FAIL"}, kSolutionAccepted},
      // sat4j that cannot run or answer: a failure naming it, never an answer.
      {"sat4j without java", "PATH=/nonexistent \"$Z2\" -m sat4j doc.cudf", {{"doc.cudf", kTiny}}, 1, {},
       {"Cannot run java for sat4j: No such file or directory. Exiting."},
       {"FAIL", "no solution (UNSAT)", "s OPTIMUM NOT FOUND"}, kNoTempFiles},
      {"sat4j with a wrong class path", "CLASSPATH=/nonexistent \"$Z2\" -m sat4j doc.cudf", {{"doc.cudf", kTiny}}, 1,
       {}, {"sat4j (java org.sat4j.pb.LanceurPseudo2007) gave no answer, exit code 1: Error: Could not find or load main class*"},
       {"FAIL", "no solution (UNSAT)", "s OPTIMUM NOT FOUND"}, kNoTempFiles},
      {"sat4j in a folder it cannot write", "cd /proc && \"$Z2\" -m sat4j \"$OLDPWD/doc.cudf\"", {{"doc.cudf", kTiny}}, 1,
       {}, {"Cannot create the sat4j files in the working directory*"},
       {"FAIL", "no solution (UNSAT)", "s OPTIMUM NOT FOUND"}},
      // A problem file cut short would be a smaller problem to sat4j: refused, not solved.
      // (p300 is installed, so level 0 has a soft clause and its file is the first written.)
      {"sat4j problem file cut short",
       "awk 'BEGIN { for (i = 1; i < 300; i++) printf \"package: p%d\\nversion: 1\\ndepends: p%d\\n\\n\", i, i + 1; "
       "print \"package: p300\"; print \"version: 1\"; print \"installed: true\"; print \"\"; "
       "print \"request: \"; print \"install: p1\" }' > doc.cudf && "
       "trap '' XFSZ && ulimit -f 1 && \"$Z2\" -m sat4j doc.cudf",
       {}, 1, {}, {"Cannot write the sat4j files in the working directory: File too large. Exiting."},
       {"FAIL", "s OPTIMUM FOUND", "no solution (UNSAT)"}, kNoTempFiles},
      {"sat4j without room for its heap",
       with_stand_in("java", "ulimit -v 1000000\n" + kRealJava) + "\"$Z2\" -m sat4j doc.cudf",
       {{"doc.cudf", kTiny}}, 1, {}, {"sat4j (java org.sat4j.pb.LanceurPseudo2007) gave no answer, exit code 1*"},
       {"FAIL", "no solution (UNSAT)", "s OPTIMUM NOT FOUND"}, kNoTempFiles},
      {"sat4j budget under a second", "\"$Z2\" -m sat4j --timeout-exact 0.5 doc.cudf", {{"doc.cudf", kTiny}}, 0,
       {"s OPTIMUM FOUND", "o 0", "# end of solution from zizuza2"}, {}, {"FAIL", "s OPTIMUM NOT FOUND"},
       kSolutionAccepted | kNoTempFiles},
      // Without a time limit sat4j proves the optimum (a pigeonhole needs many conflicts).
      {"sat4j without a limit proves", "\"$Z2\" -m sat4j -c '-sum(solution,installedsize)' doc.cudf",
       {{"doc.cudf", pigeonhole_doc(6)}}, 0, {"s OPTIMUM FOUND", "o 1", "# end of solution from zizuza2"}, {},
       {"s APPROX CALCULATED"}, kSolutionAccepted | kNoTempFiles},
      // Out of memory: said so, and nothing about the problem.
      {"out of memory",
       "awk 'BEGIN { for (i = 0; i < 300000; i++) printf \"package: p%d\\nversion: 1\\ndepends: q%d | r%d, s%d\\n\\n\", i, i, i, i; "
       "print \"request: \"; print \"install: p1\" }' > big.cudf && ulimit -v 60000 && \"$Z2\" big.cudf",
       {}, 1, {}, {"Out of memory. Exiting."}, {"no solution (UNSAT)"}, kNoSanitizer,
       {"# received external signal 6(*", "Terminating ..."}},
      // So little memory that the run cannot start its threads: FAIL alone, before the banner.
      {"no memory to start", "ulimit -v 8000 && \"$Z2\" doc.cudf", {{"doc.cudf", kTiny}}, 1, {"FAIL"},
       {"Internal error: *"}, {"c ZidovoRaz (Hybrid Package Upgradability solver)"}, kNoSanitizer},
      // pellix2 that cannot run: said so; the exact level still gives the solution.
      {"pellix2 missing", std::string("PATH=/nonexistent \"$Z2\" -a 1 ") + kTwoLevels + " doc.cudf",
       {{"doc.cudf", pigeonhole_doc(3)}}, 0, {"s OPTIMUM FOUND", "o 0", "s APPROX NOT FOUND", "# end of solution from zizuza2"},
       {"cannot run pellix2: No such file or directory"}, {"FAIL"}, kSolutionAccepted | kNoTempFiles},
      {"pellix2 not executable",
       std::string("mkdir stub && echo exit 0 > stub/pellix2 && PATH=\"$PWD/stub:/nonexistent\" \"$Z2\" -a 1 ") + kTwoLevels + " doc.cudf",
       {{"doc.cudf", pigeonhole_doc(3)}}, 0, {"s APPROX NOT FOUND", "# end of solution from zizuza2"},
       {"cannot run pellix2: Permission denied"}, {"FAIL"}, kSolutionAccepted | kNoTempFiles},
      // Weights whose sum does not fit: refused, never a wrapped cost.
      {"sizes overflow in msu1", "\"$Z2\" -c paranoid-size doc.cudf", {{"doc.cudf", kHugeSizes}}, 1, {},
       {"The weights of the criteria add up to more than a 64-bit cost holds. Exiting."}, {"FAIL", "s OPTIMUM FOUND"}},
      {"sizes overflow in rodozo", "\"$Z2\" -m rodozo -c paranoid-size doc.cudf", {{"doc.cudf", kHugeSizes}}, 1, {},
       {"The weights of the criteria add up to more than a 64-bit cost holds. Exiting."}, {"FAIL", "s OPTIMUM FOUND"}},
      {"negated size overflows", "\"$Z2\" -m rodozo -c '+sum(solution,installedsize)' doc.cudf",
       {{"doc.cudf", "package: a\nversion: 1\ninstalledsize: -9223372036854775808\n\nrequest: \ninstall: a\n"}}, 1, {},
       {"The weights of the criteria add up to more than a 64-bit cost holds. Exiting."}, {"FAIL"}},
      // Output that cannot be written: exit code 1 and a message; a closed pipe included.
      {"closed pipe", std::string(kManyInstalled) +
                          "{ \"$Z2\" -a 1 doc.cudf 2>err; echo $? > rc; } | head -n 1; cat err >&2; exit $(cat rc)",
       {}, 1, {"c ZidovoRaz (Hybrid Package Upgradability solver)"}, {kOutputFailed}, {}, kNoTempFiles | kNoProcessLeft},
      {"full disk", "\"$Z2\" doc.cudf > /dev/full", {{"doc.cudf", kTiny}}, 1, {}, {kOutputFailed}, {}},
      {"closed standard output", "\"$Z2\" doc.cudf >&-", {{"doc.cudf", kTiny}}, 1, {}, {kOutputFailed}, {}},
      {"signal with a full disk", "signal_at TERM 'err:^# solving' sh -c 'exec \"$Z2\" -c -sum\\(solution,installedsize\\) doc.cudf > /dev/full'", kHard, 1, {},
       {"# received external signal 15(*", kOutputFailed}, {}},
      // 10,000 versions of one name fit in little memory (the at-most network of the
      // changed versions grows linearly, not with their square).
      {"many versions of one name",
       "awk 'BEGIN { for (i = 1; i <= 10000; i++) printf \"package: p\\nversion: %d\\n\\n\", i; "
       "print \"request: \"; print \"install: p\" }' > doc.cudf && ulimit -v 150000 && \"$Z2\" doc.cudf",
       {}, 0, {"s OPTIMUM FOUND", "o 0", "s OPTIMUM FOUND", "o 1", "# end of solution from zizuza2"}, {}, {"FAIL"},
       kSolutionAccepted | kNoSanitizer},
      // Bad option values: the usage text and exit code 1.
      {"approx not a number", "\"$Z2\" -a abc doc.cudf", {{"doc.cudf", kTiny}}, 1, {}, kUsageLines, {"FAIL"}},
      {"timeout-exact nan", "\"$Z2\" --timeout-exact nan doc.cudf", {{"doc.cudf", kTiny}}, 1, {}, kUsageLines, {}},
      {"timeout-exact negative", "\"$Z2\" --timeout-exact -1 doc.cudf", {{"doc.cudf", kTiny}}, 1, {}, kUsageLines, {}},
      {"timeout-approx negative", "\"$Z2\" --timeout-approx -5 doc.cudf", {{"doc.cudf", kTiny}}, 1, {}, kUsageLines,
       {}},
      {"second input file", "\"$Z2\" doc.cudf doc.cudf", {{"doc.cudf", kTiny}}, 1, {}, kUsageLines, {}},
      {"negative approx means every level", "\"$Z2\" -a -1 doc.cudf", {{"doc.cudf", kTiny}}, 0,
       {"s APPROX FOUND", "# end of solution from zizuza2"}, {}, {"FAIL"}, kSolutionAccepted | kNoTempFiles},

      // ---- levels a mode cannot take ----
      // PM2 takes unweighted levels only: refused before any level prints its optimum.
      {"pm2 on a weighted level", "\"$Z2\" -m pm2 -c paranoid-size doc.cudf", {{"doc.cudf", kSized}}, 1, {},
       {kPm2Refusal}, {"s OPTIMUM FOUND", "o 0", "FAIL", "# beginning of solution from zizuza2"}},
      {"pm2l on a weighted level", "\"$Z2\" -m pm2l -c trendy-size doc.cudf", {{"doc.cudf", kSized}}, 1, {},
       {kPm2Refusal}, {"s OPTIMUM FOUND", "o 0", "FAIL", "# beginning of solution from zizuza2"}},

      // ---- requests without a solution ----
      // sat4j giving no answer on an unsatisfiable request: the hard clauses are decided
      // in the process, and the answer is the one of every other mode.
      {"sat4j on an unsatisfiable request", "\"$Z2\" -m sat4j doc.cudf", kUnsatisfiable, 0,
       kUnsatisfiableLines, {}, {"s OPTIMUM NOT FOUND"}, kNoTempFiles,
       {"sat4j gave up without an answer. Exiting."}},
      {"sat4j in a time limit on an unsatisfiable request", "\"$Z2\" -m sat4j --timeout-exact 60 doc.cudf",
       kUnsatisfiable, 0, kUnsatisfiableLines, {}, {"s OPTIMUM NOT FOUND"},
       kNoTempFiles, {"sat4j found no solution within the time limit. Exiting."}},
      {"sat4j giving up on an unsatisfiable request", kGivingUpJava + "\"$Z2\" -m sat4j doc.cudf",
       kUnsatisfiable, 0, kUnsatisfiableLines, {}, {"s OPTIMUM NOT FOUND"},
       kNoTempFiles},
      {"sat4j giving up in a time limit on an unsatisfiable request",
       kGivingUpJava + "\"$Z2\" -m sat4j --timeout-exact 60 doc.cudf", kUnsatisfiable, 0,
       kUnsatisfiableLines, {}, {"s OPTIMUM NOT FOUND"}, kNoTempFiles},
      {"sat4j without java on an unsatisfiable request", "PATH=/nonexistent \"$Z2\" -m sat4j doc.cudf",
       kUnsatisfiable, 0, kUnsatisfiableLines, {}, {}, kNoTempFiles, {"Cannot run java for sat4j*"}},
      // Giving up on a request that has a solution is still a failure, not an answer.
      {"sat4j giving up on a satisfiable request", kGivingUpJava + "\"$Z2\" -m sat4j doc.cudf",
       {{"doc.cudf", "package: b\nversion: 1\ninstalled: true\n\n" + kTiny}}, 1, {},
       {"sat4j gave up without an answer. Exiting."}, {"FAIL", "no solution (UNSAT)", "s UNSATISFIABLE"},
       kNoTempFiles},
      {"sat4j giving up in a time limit on a satisfiable request",
       kGivingUpJava + "\"$Z2\" -m sat4j --timeout-exact 60 doc.cudf",
       {{"doc.cudf", "package: b\nversion: 1\ninstalled: true\n\n" + kTiny}}, 1, {"s OPTIMUM NOT FOUND"},
       {"sat4j found no solution within the time limit. Exiting."}, {"FAIL", "no solution (UNSAT)", "s UNSATISFIABLE"},
       kNoTempFiles},

      // ---- mode rodozo: the exact time limit, its approximation and its output ----
      // The pigeonhole level is stopped by the limit and approximated with pellix2; rodozo's
      // exact levels print no status lines. (The CPU-time ulimit only ends a run that
      // ignores the limit: its SIGXCPU prints a solution without the approximation.)
      {"rodozo keeps the exact time limit",
       "ulimit -S -t 120 && \"$Z2\" -m rodozo --timeout-exact 2 doc.cudf", {{"doc.cudf", installed_holes_doc(11)}}, 0,
       {"c interrupted!", "s APPROX FOUND", "o *", "# beginning of solution from zizuza2", "# end of solution from zizuza2"},
       {}, {"s OPTIMUM FOUND", "o 0", "FAIL"}, kSolutionAccepted | kNoTempFiles,
       {"# received external signal 24(*", "c SAT found*", "c Min unsat cost LB*"}},
      // Without the approximation the solved level's model is the answer.
      {"rodozo under half a second without the approximation",
       "ulimit -S -t 120 && \"$Z2\" -m rodozo --timeout-exact 0.5 --use-pellix-lib doc.cudf",
       {{"doc.cudf", installed_holes_doc(11)}}, 0,
       {"c interrupted!", "# beginning of solution from zizuza2", "# end of solution from zizuza2"}, {},
       {"s APPROX FOUND", "s APPROX NOT FOUND", "s OPTIMUM FOUND", "FAIL"}, kSolutionAccepted,
       {"# received external signal 24(*"}},
      {"rodozo interrupted while approximating",
       kStubbornPellix + "signal_at TERM file:started \"$Z2\" -m rodozo --timeout-exact 1 " + kTwoLevels + " doc.cudf",
       kHard, 0, {"c interrupted!", "# end of solution from zizuza2"}, {"# received external signal 15(*"},
       {"FAIL", "s OPTIMUM FOUND"}, kSolutionAccepted | kNoTempFiles | kNoProcessLeft},
      // A signal once the first level is proven (its "c SAT found"; the pigeonhole level
      // after it finds no core for minutes): the later level is said to be unproven, with
      // its cost under the model printed, as the time limit's end says it.
      {"rodozo interrupted after a level",
       std::string("signal_at TERM 'err:^c SAT found' \"$Z2\" -m rodozo -v ") + kTwoLevels + " doc.cudf",
       kHard, 0, {"c interrupted!", "s APPROX CALCULATED", "o *", "# beginning of solution from zizuza2",
                  "# end of solution from zizuza2"},
       {"# received external signal 15(*", "Terminating ..."}, {"FAIL", "s OPTIMUM FOUND"},
       kSolutionAccepted | kWholeOutput | kWholeLog},
      // Out of memory under a sweep of memory limits: a run that prints a model before
      // every level is proven says so; an answer printed without those lines is the
      // optimum. (A limit too low for the reader's recursion is no concern here: only
      // printed answers are classified.)
      {"rodozo out of memory after a level",
       sized_choices(4000) + "block() { sed -n '/^# beginning/,/^# end/p' \"$1\"; }; \"$Z2\" -m rodozo " + kTwoLevels +
           " doc.cudf > best 2> /dev/null && block best > best.block && "
           "run() { ( ulimit -v $1; \"$Z2\" -m rodozo " + kTwoLevels +
           " doc.cudf > out 2> err; echo $? > rc ); block out > out.block; [ -s out.block ] || return 0; "
           "if grep -q '^c interrupted!$' out && grep -q '^s APPROX CALCULATED$' out; then echo \"MARKED $1 $(cat rc)\"; "
           "elif ! cmp -s out.block best.block; then echo \"UNMARKED $1 $(cat rc)\"; cat out; fi; }; "
           // The limits that stop the run after its first level lie in a band below the least
           // that lets it end, narrower than the coarse steps: the band is swept finely.
           "least=; for lim in $(seq 28000 1000 64000); do run $lim; "
           "[ -z \"$least\" ] && [ \"$(cat rc)\" = 0 ] && least=$lim; done; "
           "[ -n \"$least\" ] && for lim in $(seq $((least - 4000)) 100 $least); do run $lim; done",
       {}, 0, {"MARKED *"}, {}, {"UNMARKED *"}, kNoSanitizer},
      // Progress lines only with -v, on standard error; standard output holds no level line.
      {"rodozo without -v", std::string("\"$Z2\" -m rodozo ") + kTwoLevels + " doc.cudf",
       {{"doc.cudf", pigeonhole_doc(3)}}, 0, {"# beginning of solution from zizuza2", "# end of solution from zizuza2"},
       {}, {"s *", "o *", "c SAT found*", "c Min unsat cost LB*"}, kSolutionAccepted,
       {"c SAT found*", "c Min unsat cost LB*"}},
      {"rodozo with -v", std::string("\"$Z2\" -m rodozo -v ") + kTwoLevels + " doc.cudf",
       {{"doc.cudf", pigeonhole_doc(3)}}, 0, {"# beginning of solution from zizuza2", "# end of solution from zizuza2"},
       {"c SAT found, ts: *", "c Min unsat cost LB: 1, ts: *", "c SAT found, ts: *"},
       {"s *", "o *", "c SAT found*", "c Min unsat cost LB*"}, kSolutionAccepted},

      // A size below 0 is a reward under "-" (and one above 0 under "+"), also for a
      // package that no request reaches: the optimum installs it. The level's cost is
      // that of its soft clauses, which a reward not taken would raise: here a's 10.
      {"a negative size is a reward", "\"$Z2\" -c paranoid-size doc.cudf", {{"doc.cudf", kSignedSizes}}, 0,
       {"s OPTIMUM FOUND", "o 0", "s OPTIMUM FOUND", "o 10", "s OPTIMUM FOUND", "o 2",
        "# beginning of solution from zizuza2", "package: c", "package: a", "# end of solution from zizuza2"},
       {}, {"FAIL", "package: b"}, kSolutionAccepted},
      {"a positive size is a reward under +", "\"$Z2\" -m binc -c '+sum(solution,installedsize)' doc.cudf",
       {{"doc.cudf", kSignedSizes}}, 0,
       {"s OPTIMUM FOUND", "o 0", "# beginning of solution from zizuza2", "package: b", "package: a"}, {},
       {"FAIL", "package: c"}, kSolutionAccepted},
      {"a negative size of a new package", "\"$Z2\" -m rodozo -c '-sum(new,installedsize)' doc.cudf",
       {{"doc.cudf", kSignedSizes}}, 0, {"# beginning of solution from zizuza2", "package: c", "package: a"}, {},
       {"FAIL", "package: b"}, kSolutionAccepted},
      // The rewards are weights too: their sum must fit, as that of the costs.
      {"negative sizes overflow", "\"$Z2\" -c paranoid-size doc.cudf",
       {{"doc.cudf", "package: a\nversion: 1\ninstalledsize: -4611686018427387903\n\n"
                     "package: b\nversion: 1\ninstalledsize: -4611686018427387903\n\n"
                     "package: c\nversion: 1\ninstalledsize: -4611686018427387903\n\nrequest: \ninstall: a\n"}},
       1, {}, {"The weights of the criteria add up to more than a 64-bit cost holds. Exiting."},
       {"FAIL", "s OPTIMUM FOUND"}},
      {"negative removed sizes overflow", "\"$Z2\" -m msu3 -c '-sum(removed,installedsize)' doc.cudf",
       {{"doc.cudf", "package: p\nversion: 1\ninstalled: true\ninstalledsize: -4611686018427387904\n\n"
                     "package: p\nversion: 2\ninstalled: true\ninstalledsize: -4611686018427387904\n\n"
                     "package: q\nversion: 1\n\nrequest: \ninstall: q\n"}},
       1, {}, {"The weights of the criteria add up to more than a 64-bit cost holds. Exiting."},
       {"FAIL", "s OPTIMUM FOUND"}},

      // ---- solved runs end with nothing left allocated (the sanitizer build checks) ----
      {"msu1 solves two levels", "\"$Z2\" doc.cudf", {{"doc.cudf", kChanges}}, 0,
       {"s OPTIMUM FOUND", "o 1", "s OPTIMUM FOUND", "o 3", "# end of solution from zizuza2"}, {}, {"FAIL"},
       kSolutionAccepted | kWholeOutput},
      {"msu3 solves two levels", "\"$Z2\" -m msu3 doc.cudf", {{"doc.cudf", kChanges}}, 0,
       {"o 1", "o 3", "# end of solution from zizuza2"}, {}, {"FAIL"}, kSolutionAccepted | kWholeOutput},
      {"pm2 solves two levels", "\"$Z2\" -m pm2 doc.cudf", {{"doc.cudf", kChanges}}, 0,
       {"o 1", "o 3", "# end of solution from zizuza2"}, {}, {"FAIL"}, kSolutionAccepted | kWholeOutput},
      {"pm2l solves two levels", "\"$Z2\" -m pm2l doc.cudf", {{"doc.cudf", kChanges}}, 0,
       {"o 1", "o 3", "# end of solution from zizuza2"}, {}, {"FAIL"}, kSolutionAccepted | kWholeOutput},
      {"binc solves two levels", "\"$Z2\" -m binc -v doc.cudf", {{"doc.cudf", kChanges}}, 0,
       {"o 1", "o 3", "# end of solution from zizuza2"}, {}, {"FAIL"}, kSolutionAccepted | kWholeOutput},
      {"bincb solves two levels", "\"$Z2\" -m bincb doc.cudf", {{"doc.cudf", kChanges}}, 0,
       {"o 1", "o 3", "# end of solution from zizuza2"}, {}, {"FAIL"}, kSolutionAccepted | kWholeOutput},
      {"sat4j solves two levels", "\"$Z2\" -m sat4j doc.cudf", {{"doc.cudf", kChanges}}, 0,
       {"o 1", "o 3", "# end of solution from zizuza2"}, {}, {"FAIL"},
       kSolutionAccepted | kWholeOutput | kNoTempFiles},
      {"rodozo solves two levels", "\"$Z2\" -m rodozo doc.cudf", {{"doc.cudf", kChanges}}, 0,
       {"# end of solution from zizuza2"}, {}, {"FAIL"}, kSolutionAccepted | kWholeOutput},
      // A level stopped by the time limit leaves its cores to no one but itself.
      {"a level stopped by the time limit", std::string("\"$Z2\" --timeout-exact 1 --timeout-approx 1 -a 0 ") +
           kTwoLevels + " doc.cudf",
       kHard, 0, {"s OPTIMUM FOUND", "o 0", "c interrupted!", "# end of solution from zizuza2"}, {}, {"FAIL"},
       kSolutionAccepted | kWholeOutput | kNoTempFiles},
      // ---- a signal while the later levels still print: the block once and whole ----
      {"a signal while progress lines are printed",
       std::string(kUpgradable) + "signal_at TERM 'out:^o 0$' \"$Z2\" -v -c trendy-size doc.cudf", {}, 0,
       {"# beginning of solution from zizuza2", "# end of solution from zizuza2"}, {}, {"FAIL"},
       kSolutionAccepted | kWholeOutput},
  };
  return table;
}

// `line` is `pattern`, or begins with it when the pattern ends in '*'.
bool line_matches(const std::string& line, const std::string& pattern) {
  if (!pattern.empty() && pattern.back() == '*') return line.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  return line == pattern;
}

// True when `lines` holds `wanted` in order.
bool holds_in_order(const std::vector<std::string>& lines, const std::vector<std::string>& wanted,
                    std::string& missing) {
  size_t at = 0;
  for (const std::string& w : wanted) {
    while (at < lines.size() && !line_matches(lines[at], w)) ++at;
    if (at == lines.size()) {
      missing = w;
      return false;
    }
    ++at;
  }
  return true;
}

// Processes (other than zombies) whose working folder is `dir`.
std::vector<std::string> processes_in(const std::string& dir) {
  std::vector<std::string> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    char target[PATH_MAX];
    const std::string link = std::string("/proc/") + e->d_name + "/cwd";
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    if (dir == target) found.push_back(read_file(std::string("/proc/") + e->d_name + "/comm"));
  }
  closedir(proc);
  return found;
}

// The helpers every row's command may use (see the top of the file).
const char* const kShellHelpers =
    "ready() { case $1 in out:*) grep -q -- \"${1#out:}\" out;; err:*) grep -q -- \"${1#err:}\" err;; "
    "file:*) ls ${1#file:};; esac; } ;"
    "signal_at() { sig=$1; when=$2; shift 2; \"$@\" > out 2> err & pid=$!; n=0; "
    "until ready \"$when\" > /dev/null 2>&1 || [ $n -ge 3000 ]; do sleep 0.02; n=$((n + 1)); done; "
    "kill -$sig $pid; wait $pid; rc=$?; cat out; cat err >&2; return $rc; } ;";

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HostileCase : public ::testing::TestWithParam<Case> {};

TEST_P(HostileCase, ExitCodeAndLines) {
  const Case& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  if (c.extra & kNoSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory does not fit under the limit";
#endif
  TempDir dir;
  for (const auto& f : c.files) dir.write(f.first, f.second);
  const std::string bin = bin_path("");
  const std::string script = "Z2='" + bin_path("zizuza2") + "'; BIN='" + bin.substr(0, bin.size() - 1) +
                             "'; PATH=\"$BIN:$PATH\"; SAT4J=/usr/share/java/org.sat4j.core.jar:/usr/share/java/org.sat4j.pb.jar; "
                             "CLASSPATH=\"$SAT4J\"; export Z2 BIN PATH SAT4J CLASSPATH; " + kShellHelpers + c.command;
  const RunResult r = run_program({"/bin/sh", "-c", script}, "", dir.path());
  const std::string context = std::string(c.name) + "\n--- stdout\n" + r.out + "--- stderr\n" + r.err;
  EXPECT_EQ(r.exit_code, c.exit_code) << context;
  std::string missing;
  EXPECT_TRUE(holds_in_order(split_lines(r.out), c.out_lines, missing)) << "stdout lacks: " << missing << "\n"
                                                                        << context;
  EXPECT_TRUE(holds_in_order(split_lines(r.err), c.err_lines, missing)) << "stderr lacks: " << missing << "\n"
                                                                        << context;
  for (const std::string& line : split_lines(r.out))
    for (const std::string& absent : c.out_absent) EXPECT_FALSE(line_matches(line, absent)) << absent << "\n" << context;
  for (const std::string& line : split_lines(r.err))
    for (const std::string& absent : c.err_absent) EXPECT_FALSE(line_matches(line, absent)) << absent << "\n" << context;
  if (c.extra & kSolutionAccepted) {
    cudf_oracle::Installation installed;
    ASSERT_TRUE(cudf_oracle::parse_solution_block(r.out, installed)) << context;
    const std::string solution = dir.write("solution.out", cudf_oracle::solution_text(installed));
    const cudf_oracle::CheckResult check = cudf_oracle::cudf_check(dir.path() + "/doc.cudf", solution);
    EXPECT_TRUE(check.accepted) << check.output << "\n" << context;
  }
  if (c.extra & kWholeOutput) {
    std::string block;
    const bool interrupted = r.err.find("# received external signal") != std::string::npos;
    EXPECT_EQ(signal_sweep::check_output(r.out, interrupted, block), "") << context;
  }
  if (c.extra & kWholeLog) {
    EXPECT_EQ(signal_sweep::check_log(r.err), "") << context;
  }
  if (c.extra & kNoProcessLeft) {
    const std::vector<std::string> left = processes_in(dir.path());
    std::string names;
    for (const std::string& n : left) names += n;
    EXPECT_TRUE(left.empty()) << "processes left: " << names << context;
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
