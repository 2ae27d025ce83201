// The reading driver's answers and exit codes, for documents and for inputs that are
// none: what it refuses, it refuses with a message, as the program does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.hh"

namespace {

TEST(CudfParse, AnswersAndRefusals) {
  TempDir dir;
  const std::string good = dir.write("good.cudf", "package: a\nversion: 1\n\nrequest: \ninstall: a\n");
  const std::string truncated = dir.write("truncated.cudf", "package: a\nversion: 1\n");
  const std::string unreadable = dir.write("unreadable.cudf", "package: a\nversion:1\n");
  const std::string missing = dir.path() + "/missing.cudf";
  const struct {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string out_start;  // standard output begins so
    std::string err;
  } cases[] = {
      {"a document", {good}, 0, good + ": grammar read ok, ", ""},
      {"a document into the model", {"--model", "-c", "paranoid-size", good}, 0, good + ": model read ok, ", ""},
      {"a syntax error", {truncated}, 1,
       "ERROR(PARSER): 3: syntax error, unexpected end of file, expecting REQUEST\n" + truncated +
           ": grammar read failed, ",
       ""},
      {"a scanner error", {unreadable}, 1, "LEXER ERROR: 2:\n", ""},
      // A device is read as what it holds: nothing.
      {"an empty device", {"/dev/null"}, 1,
       "ERROR(PARSER): 1: syntax error, unexpected end of file, expecting REQUEST\n", ""},
      {"a directory", {dir.path()}, 2, "", "cannot read " + dir.path() + ": Is a directory\n"},
      {"a missing file", {missing}, 2, "", "cannot open " + missing + "\n"},
      {"no file", {}, 2, "", "usage: cudf_parse [--model] [-c criterion] file\n"},
      {"an unknown criterion", {"-c", "nonsense", good}, 2, "", "*usage: cudf_parse [--model] [-c criterion] file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> argv{bin_path("cudf_parse")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const RunResult r = run_program(argv);
    EXPECT_EQ(r.exit_code, c.code);
    if (c.out_start.empty()) {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_EQ(r.out.compare(0, c.out_start.size(), c.out_start), 0) << r.out;
    }
    // A leading '*': the criteria reader's own message may come first.
    if (!c.err.empty() && c.err[0] == '*') {
      const std::string tail = c.err.substr(1);
      ASSERT_GE(r.err.size(), tail.size()) << r.err;
      EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail);
    } else {
      EXPECT_EQ(r.err, c.err);
    }
  }
}

// The other drivers that read a document take a directory for one they cannot open.
TEST(CudfParse, DocumentDriversRefuseADirectory) {
  TempDir dir;
  const struct {
    std::vector<std::string> argv;
    std::string err;
  } cases[] = {
      {{bin_path("encode_bench"), "paranoid", dir.path()}, "cannot read " + dir.path() + "\n"},
      {{bin_path("hard_clause_dump"), dir.path(), dir.path() + "/out.cnf"}, "cannot open " + dir.path() + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv[0]);
    const RunResult r = run_program(c.argv);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
