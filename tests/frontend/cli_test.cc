// The program run end to end: usage text and exit codes, banner, the criteria line,
// criteria, scanner and grammar errors, unreadable input, malformed documents, signals.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/run.hh"

namespace {

// A run prints this first on standard output once its options and mode are accepted. The help text
// carries the same title without the leading "c ", so that test spells it out.
const std::string kBanner = "c ZidovoRaz (Hybrid Package Upgradability solver)\n\n";
// The smallest document used here that runs to exit code 0. Tests of options and criteria feed it
// in so that a failure can only come from the arguments.
const std::string kTiny = "package: a\nversion: 1\n\nrequest: \ninstall: a\n";

// The binary's path becomes argv[0], ahead of args, and input is what the program finds on
// standard input. With args empty, the program reads its document from there.
RunResult run(const std::vector<std::string>& args, const std::string& input = "") {
  std::vector<std::string> argv{ZIZUZA2_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, input);
}

// Compared whole, so an option added, renamed or reworded in the program needs the same change
// here. The path is part of the text because the program prints its own argv[0]. The pad of 36
// blanks is the column where descriptions begin: 8 blanks, the 18 characters of "-a,
// --approx=<int>" and 10 blanks.
std::string usage_text() {
  const std::string pad(36, ' ');
  return "Usage: " + std::string(ZIZUZA2_BIN) + " [options] file\n"
         "Options:\n"
         "        -a, --approx=<int>          Number of optimization criteria to approximate\n" +
         pad + "Available values: [0 .. number of optimization criteria] (default = 0)\n"
         "        --approx-args=<string>      Arguments of the approximation tool\n"
         "        --calc-lb                   Calculate lower bounds while running MaxSAT algorithms\n"
         "        -c, --criterion=<string>    Criterion used for optimization\n" +
         pad + "Available values: any user-defined criterion, dist-upgrade, embedded, paranoid, "
               "paranoid-size, slowlink, trendy-size, upgrade (default = paranoid)\n"
         "        -d, --determ                Sort clauses for producing more predictable results\n"
         "        -h, --help                  Show this message\n"
         "        --leave-temp                Do not delete temporary files\n"
         "        --mapping-file=<string>     The mapping file path\n"
         "        -m, --mode=<string>         MaxSAT algorithm to use\n" +
         pad + "Available values: binc, bincb, rodozo, msu1, msu3, pm2, pm2l, sat4j (default = msu1)\n"
         "        --rel-polar                 Set default relaxation vars' polarity to false while preprocessing\n"
         "        --temp-dir=<string>         Where temporary files should be placed\n" +
         pad + "Default value: /tmp\n"
         "        --timeout-approx=<int>      Timeout used to limit the approximation phase\n" +
         pad + "Available values: [0 .. MAX_INT] (default = 5)\n"
         "        --timeout-exact=<float>     Timeout used to limit the phase of exact solving\n" +
         pad + "Available values: [0 .. MAX_FLOAT] (default = 0.0)\n"
         "        --use-pellix-lib            Use pellix as a library instead of calling it externally\n"
         "        -v, --verb                  Set level of verbosity\n";
}

// If s is shorter than prefix, compare works on what there is and gives a nonzero result, so the
// answer is false without reading past the end.
bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Help goes to standard output with code 0. An option error prints the same usage text on standard
// error with code 1 and leaves standard output empty.
TEST(CommandLine, HelpAndOptionErrors) {
  RunResult help = run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out, "ZidovoRaz (Hybrid Package Upgradability solver)\n\n" + usage_text());
  EXPECT_EQ(help.err, "");

  // getopt's own diagnostic comes first, one line.
  const std::string program = ZIZUZA2_BIN;
  // The wording is that of GNU getopt_long, so another C library may phrase it differently.
  // "--help" before "--bogus" still fails, which shows that help is printed only after all options
  // have parsed. "--t" is the start of three long options, so getopt lists them instead of
  // choosing one.
  const struct {
    std::vector<std::string> args;
    std::string diagnostic;
  } cases[] = {
      {{"--bogus"}, program + ": unrecognized option '--bogus'\n"},
      {{"--help", "--bogus"}, program + ": unrecognized option '--bogus'\n"},
      {{"-c"}, program + ": option requires an argument -- 'c'\n"},
      {{"--criterion"}, program + ": option '--criterion' requires an argument\n"},
      {{"-x", "in.cudf"}, program + ": invalid option -- 'x'\n"},
      {{"--help=1"}, program + ": option '--help' doesn't allow an argument\n"},
      {{"--t", "1"}, program + ": option '--t' is ambiguous; possibilities: '--temp-dir' '--timeout-approx' "
                              "'--timeout-exact'\n"},
  };
  for (const auto& c : cases) {
    // The input is a solvable document, so a run that carried on after the option error would end
    // with 0 and print a banner.
    RunResult r = run(c.args, kTiny);
    EXPECT_EQ(r.exit_code, 1) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_EQ(r.err, c.diagnostic + "Error parsing options. Exiting.\n" + usage_text()) << c.args[0];
  }
}

// The file does not exist, yet the message is about the mode and no banner appears, so the mode is
// checked before either. Names are matched by exact case, and an empty name is unknown too.
TEST(CommandLine, UnknownModeIsRefusedBeforeAnyInput) {
  for (const char* mode : {"foo", "MSU1", ""}) {
    RunResult r = run({"--mode", mode, "/nonexistent/file.cudf"});
    EXPECT_EQ(r.exit_code, 1) << mode;
    EXPECT_EQ(r.out, "") << mode;
    EXPECT_EQ(r.err, "Unknown mode '" + std::string(mode) +
                         "'. Available values: binc, bincb, rodozo, msu1, msu3, pm2, pm2l, sat4j. "
                         "Exiting.\n")
        << mode;
  }
}

TEST(CommandLine, UnreadableInputFile) {
  TempDir dir;
  // A directory can be opened for reading on Linux but not read, so the second path covers a
  // failing read and the first a failing open. Both must end in the same message.
  for (const std::string& path : {dir.path() + "/missing.cudf", dir.path()}) {
    RunResult r = run({path});
    EXPECT_EQ(r.exit_code, 1) << path;
    EXPECT_EQ(r.out, kBanner) << "no criteria line: " << path;
    EXPECT_EQ(r.err, "Failed to read the input file. Exiting.\n") << path;
  }
}

// In the first row "garbage" would be a document error if it were read, so exit code 0 proves that
// the named file won.
TEST(CommandLine, InputFromFileOrStandardInput) {
  TempDir dir;
  const std::string good = dir.write("good.cudf", kTiny);
  const struct {
    std::vector<std::string> args;
    std::string input;
  } cases[] = {
      {{good}, "garbage"},  // a named file: standard input is not read
      {{}, kTiny},          // no file: standard input
      {{"-"}, kTiny},       // "-": standard input
  };
  for (const auto& c : cases) {
    RunResult r = run(c.args, c.input);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(starts_with(r.out, kBanner + "# crit: -COUNT(REMOVED),-COUNT(CHANGED)\n")) << r.out;
    // Both "ERROR(PARSER)" and "LEXER ERROR" contain this word, so one search covers grammar and
    // scanner messages.
    EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
  }
}

// The program echoes criteria in its own form: function and set names in upper case, "notuptodate"
// as NOT_UP_TO_DATE, property names unchanged and a blank after each comma inside parentheses. An
// empty criterion gives an empty list and an empty property name is accepted, both with exit code
// 0.
TEST(CommandLine, CriteriaLine) {
  const struct {
    std::string criterion;
    std::string line;
  } cases[] = {
      {"paranoid", "-COUNT(REMOVED),-COUNT(CHANGED)"},
      {"paranoid-size", "-COUNT(REMOVED),-SUM(SOLUTION, installedsize),-COUNT(CHANGED)"},
      {"embedded", "-SUM(SOLUTION, installedsize),-COUNT(REMOVED)"},
      {"trendy-size", "-COUNT(REMOVED),-SUM(SOLUTION, installedsize),-NOT_UP_TO_DATE(SOLUTION),"
                      "-UNSAT_RECOMMENDS(SOLUTION),-COUNT(NEW)"},
      {"dist-upgrade", "-NOT_UP_TO_DATE(SOLUTION),-ALIGNED(SOLUTION, source, sourceversion),"
                       "-UNSAT_RECOMMENDS(SOLUTION),-COUNT(NEW)"},
      {"upgrade", "-COUNT(DOWN),-NOT_UP_TO_DATE(SOLUTION),-ALIGNED(SOLUTION, source, "
                  "sourceversion),-UNSAT_RECOMMENDS(SOLUTION),-COUNT(NEW)"},
      {"slowlink", "-SUM(CHANGED, installedsize),-COUNT(REMOVED),-NOT_UP_TO_DATE(SOLUTION),"
                   "-COUNT(CHANGED)"},
      {"", ""},
      {"+count(new),-sum(up,mysize)", "+COUNT(NEW),-SUM(UP, mysize)"},
      {"-aligned(solution,a,b),+unsat_recommends(down),-notuptodate(changed)",
       "-ALIGNED(SOLUTION, a, b),+UNSAT_RECOMMENDS(DOWN),-NOT_UP_TO_DATE(CHANGED)"},
      {"-sum(solution,)", "-SUM(SOLUTION, )"},
  };
  for (const auto& c : cases) {
    RunResult r = run({"-c", c.criterion}, kTiny);
    EXPECT_EQ(r.exit_code, 0) << c.criterion << r.err;
    // Only the start is compared, because the result of the solving follows the criteria line.
    EXPECT_TRUE(starts_with(r.out, kBanner + "# crit: " + c.line + "\n")) << c.criterion << "\n"
                                                                          << r.out;
  }
}

// The caret is a zero-based offset into the text. In "-count(removed) -count(new)" the first term
// fills offsets 0 to 14, so the blank at 15 is marked. Without the blank, the second minus at 15
// is passed and the mark falls on the "c" at 16. It may also stand just past the end, as in
// "-count(new),", which is 12 characters long. A preset name with a trailing blank is no preset
// and fails at offset 0.
TEST(CommandLine, CriteriaErrors) {
  const struct {
    std::string text;
    size_t caret;
  } cases[] = {
      {"-count(removed) -count(new)", 15}, {"-count(removed)-count(new)", 16},
      {"-counts(removed)", 6},             {"-COUNT(REMOVED)", 1},
      {"-count(everything)", 7},           {"-sum(solution)", 13},
      {"-aligned(solution,a)", 20},        {"-count(new),", 12},
      {"paranoid ", 0},
  };
  for (const auto& c : cases) {
    RunResult r = run({"--criterion=" + c.text}, kTiny);
    EXPECT_EQ(r.exit_code, 1) << c.text;
    EXPECT_EQ(r.out, kBanner) << c.text;
    // The caret line lies directly under the echoed text, so it points at the offending character
    // in a fixed-width terminal.
    EXPECT_EQ(r.err, "parsing problem on:\n" + c.text + "\n" + std::string(c.caret, ' ') +
                         "^\nFailed to parse the user defined criteria '" + c.text + "'. Exiting.\n")
        << c.text;
  }
}

// The document's errors: the message on standard output after the criteria line, code 1.
TEST(CommandLine, DocumentErrors) {
  const std::string crit = kBanner + "# crit: -COUNT(REMOVED),-COUNT(CHANGED)\n";
  const struct {
    const char* what;
    std::string doc;
    std::string message;
  } cases[] = {
      {"empty file", "", "ERROR(PARSER): 1: syntax error, unexpected end of file, expecting REQUEST\n"},
      {"missing request", "package: a\nversion: 1\n\npackage: b\nversion: 2\n",
       "ERROR(PARSER): 6: syntax error, unexpected end of file, expecting REQUEST\n"},
      {"truncated stanza", "package: a\nversion: 1\ndepends: b >=",
       "ERROR(PARSER): 3: syntax error, unexpected end of file, expecting NUMBER\n"},
      {"word as a version", "package: a\n# note\nversion: one\n",
       "ERROR(PARSER): 3: syntax error, unexpected IDENTIFIER, expecting NUMBER\n"},
      {"keyword without its blank", "package: a\nversion:1\n", "LEXER ERROR: 2:\n"},
      {"upper-case keyword", "package: a\nVersion: 1\n", "LEXER ERROR: 2:\n"},
      {"digit at a line start", "package: a\n1version: 1\n", "LEXER ERROR: 2:\n"},
      {"carriage return in a value", "package: a\r\nversion: 1\n", "LEXER ERROR: 1:a\n"},
      {"underscore in a name", "package: a\nversion: 1\ndepends: b_c\n", "LEXER ERROR: 3:b\n"},
      {"garbage bytes", std::string("package: a\nversion: 1\ndepends: ") + "\x01\xff\xfe\x80",
       "LEXER ERROR: 3:depends: \n"},
      {"binary at a line start", std::string("\x7f\x45\x4c\x46\x02\x01", 6), "LEXER ERROR: 1:\n"},
      {"unfinished string", "package: a\ndepends: \"abc\n\n", "LEXER ERROR: 2:depends: \n"},
      {"blank inside an attribute value", "package: a\nsource: a b\n", "LEXER ERROR: 2:a\n"},
      {"bang without equals", "package: a\ndepends: b ! 1\n", "LEXER ERROR: 2:b\n"},
      {"keep value unknown", "package: a\nkeep: always\n", "LEXER ERROR: 2:keep: \n"},
  };
  for (const auto& c : cases) {
    // These rows run with dist-upgrade rather than the default, so they need their own criteria
    // line; the default one serves the last run below.
    RunResult r = run({"-c", "dist-upgrade"}, c.doc);
    const std::string crit_du =
        kBanner +
        "# crit: -NOT_UP_TO_DATE(SOLUTION),-ALIGNED(SOLUTION, source, sourceversion),"
        "-UNSAT_RECOMMENDS(SOLUTION),-COUNT(NEW)\n";
    EXPECT_EQ(r.exit_code, 1) << c.what;
    // Equality, not a prefix: nothing may follow the message, neither FAIL nor a solution block.
    EXPECT_EQ(r.out, crit_du + c.message) << c.what;
  }
  // Too long a lexeme: the message on standard error.
  RunResult r = run({}, "package: a\nversion: 1\n\npackage: " + std::string(size_t{3} << 20, 'n') + "\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, crit);
  EXPECT_EQ(r.err, "OUT OF BUFFER SPACE: line 4 holds a token of more than 1048576 bytes\n");
}

// Unknown keywords are unregistered properties: skipped, with their continuation lines.
TEST(CommandLine, UnregisteredPropertiesAreSkipped) {
  // The preamble declares frob and a 300-character name without a type, while the stanza uses
  // frobnicate, which is neither. The indented line belongs to frobnicate, and version after it
  // must be read as a keyword again.
  RunResult r = run({}, "preamble: \nproperty: frob: int, " + std::string(300, 'p') +
                            "\n\npackage: a\nfrobnicate: x y z\n  more\nversion: 1\n\nrequest: \n"
                            "install: a\n");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
}

// A child that reads standard input from a pipe kept open until the test sends a signal.
struct Child {
  pid_t pid = -1;
  // The write end of the pipe. While it is open the child sees no end of file and stays blocked on
  // an unfinished document.
  int input = -1;
  // Must stay declared before the two paths: members are initialised in order of declaration, and
  // both paths are built from it.
  TempDir dir;
  std::string out_path = dir.path() + "/out", err_path = dir.path() + "/err";

  // memory_limit: the child's address-space limit in bytes, 0 for none.
  explicit Child(const std::vector<std::string>& args, rlim_t memory_limit = 0) {
    int fds[2];
    if (pipe(fds) != 0) abort();
    pid = fork();
    if (pid == 0) {
      // Set after the fork so that the test process keeps its own limit; the new program inherits
      // it through execv.
      if (memory_limit) {
        struct rlimit limit = {memory_limit, memory_limit};
        setrlimit(RLIMIT_AS, &limit);
      }
      dup2(fds[0], 0);
      // Otherwise the child would hold a write end of its own input and could never see end of
      // file.
      close(fds[1]);
      // The descriptors survive execv, so the program writes straight into these files. Codes 126
      // and 127 tell a failed redirection and a failed execv from the program's own codes. _exit
      // skips the exit handlers and unflushed buffers copied from the test process.
      if (!freopen(out_path.c_str(), "w", stdout) || !freopen(err_path.c_str(), "w", stderr)) _exit(126);
      std::vector<char*> argv{const_cast<char*>(ZIZUZA2_BIN)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[0]);
    input = fds[1];
  }

  void send(const std::string& text) {
    // A text larger than the pipe can hold blocks here until the child reads, so keep it short. A
    // partial write aborts the test program.
    if (write(input, text.data(), text.size()) != static_cast<ssize_t>(text.size())) abort();
  }

  // Waits until standard output holds `text` (the run has reached that point).
  bool wait_for_output(const std::string& text) {
    // Polls 500 times at 10 ms, so it gives up after about five seconds.
    for (int i = 0; i < 500; ++i) {
      if (read_file(out_path).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Call it once, and only when the child will end by itself or has been signalled: the pipe is
  // closed after the wait, so a child waiting for end of file would hang the test. Death by a
  // signal gives 128 plus its number, 143 for SIGTERM, and so never looks like code 0.
  int finish() {
    int status = 0;
    waitpid(pid, &status, 0);
    close(input);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

TEST(Signals, HandledSignalsSayTheRunWasInterruptedAndEndWithZero) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGXCPU, SIGABRT}) {
    Child c({"-c", "paranoid"});
    // The document has no request yet and the pipe stays open, so the program is still waiting for
    // input when the signal comes.
    c.send("package: a\nversion: 1\n");
    ASSERT_TRUE(c.wait_for_output("# crit: ")) << sig;
    kill(c.pid, sig);
    EXPECT_EQ(c.finish(), 0) << sig;
    const std::string err = read_file(c.err_path);
    // A time that differs from run to run follows the parenthesis, so only this much is compared.
    const std::string head = "# received external signal " + std::to_string(sig) + "(";
    EXPECT_TRUE(starts_with(err, head)) << sig << ": " << err;
    const std::string tail = "Terminating ...\n";
    // The size test comes first because the subtraction is unsigned and would wrap on a shorter
    // text.
    EXPECT_TRUE(err.size() > tail.size() && err.compare(err.size() - tail.size(), tail.size(), tail) == 0)
        << err;
    const std::string out = read_file(c.out_path);
    EXPECT_NE(out.find("\nFAIL\ninterrupted before a solution was found\n"), std::string::npos) << sig << ": " << out;
    EXPECT_EQ(out.find("UNSAT"), std::string::npos) << sig << ": " << out;
  }
}

// An internal failure (here an allocation that fails under a memory limit): its own
// message, "FAIL" without any claim about the problem, and exit code 1.
TEST(Signals, InternalFailureIsReportedAndEndsWithOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit under the limit";
#endif
  // About 19 MB of text with four names of its own in each stanza, 1200000 in all, so that reading
  // it needs more than the limit of 60 MiB set below.
  std::string doc;
  for (int i = 0; i < 300000; ++i) {
    const std::string n = std::to_string(i);
    doc += "package: p" + n + "\nversion: 1\ndepends: q" + n + " | r" + n + ", s" + n + "\n\n";
  }
  doc += "request: \ninstall: p1\n";
  TempDir dir;
  const std::string path = dir.write("big.cudf", doc);
  // The document is a named file, so the pipe goes unused and the child ends without a signal.
  Child c({path}, 60u << 20);
  EXPECT_EQ(c.finish(), 1);
  const std::string err = read_file(c.err_path);
  EXPECT_NE(err.find("Out of memory. Exiting.\n"), std::string::npos) << err;
  // SIGABRT is among the handled signals, so a failure that ended in abort() would print a signal
  // line and exit with 0. This and the exit code rule that path out.
  EXPECT_EQ(err.find("signal"), std::string::npos) << err;
  const std::string out = read_file(c.out_path);
  EXPECT_NE(out.find("\nFAIL\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("UNSAT"), std::string::npos) << out;
}

}  // namespace
