// The command line: option table, counted flags, unchecked numbers, positional
// arguments, errors, and the layout of the usage text.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/options.hh"

namespace {

// Feeds argument lists to Options::parse the way main would and checks the resulting fields, the
// return value and the printed usage. The helper takes its strings by value, so the char* array
// points into writable copies that live until the call returns; the closing null pointer is not
// counted in argc. Standard error is captured and dropped around the call, which keeps the
// messages of the failing cases out of the test log. Each command line gets a fresh Options, so no
// case sees values left by another.
bool parse(std::vector<std::string> args, Options& o) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  testing::internal::CaptureStderr();  // getopt's own diagnostics
  bool ok = o.parse(static_cast<int>(args.size()), argv.data());
  testing::internal::GetCapturedStderr();
  return ok;
}

TEST(Options, Defaults) {
  Options o;
  // With the program name alone parse still succeeds: a missing input file is not a parse error,
  // it just leaves input_files empty.
  EXPECT_TRUE(parse({"zizuza2"}, o));
  EXPECT_TRUE(o.input_files.empty());
  EXPECT_EQ(o.approx_levels, 0);
  EXPECT_EQ(o.criterion_text, "paranoid");
  EXPECT_EQ(o.mode_name, "msu1");
  EXPECT_EQ(o.temp_dir, "/tmp");
  EXPECT_EQ(o.timeout_approx, 5);
  EXPECT_EQ(o.timeout_exact, 0.0f);
  EXPECT_EQ(o.determ_count + o.verb_count, 0);
  EXPECT_FALSE(o.calc_lb || o.show_help || o.leave_temp || o.rel_polar || o.use_pellix_lib);
}

TEST(Options, EveryOptionLongAndShort) {
  Options o;
  // "-x 1" begins with a dash but is still taken as the value of --approx-args, because getopt
  // hands the next element to an option that requires an argument.
  ASSERT_TRUE(parse({"zizuza2", "--approx=2", "--approx-args", "-x 1", "--calc-lb",
                     "--criterion=upgrade", "--determ", "-d", "--leave-temp", "--mapping-file=m",
                     "--mode", "pm2", "--rel-polar", "--temp-dir=/var", "--timeout-approx=9",
                     "--timeout-exact=1.5", "--use-pellix-lib", "-v", "--verb", "-vv", "in.cudf"},
                    o));
  EXPECT_EQ(o.approx_levels, 2);
  EXPECT_EQ(o.approx_args, "-x 1");
  EXPECT_TRUE(o.calc_lb);
  EXPECT_EQ(o.criterion_text, "upgrade");
  // --determ and -d add one each.
  EXPECT_EQ(o.determ_count, 2);
  EXPECT_TRUE(o.leave_temp);
  EXPECT_EQ(o.mapping_file, "m");
  EXPECT_EQ(o.mode_name, "pm2");
  EXPECT_TRUE(o.rel_polar);
  EXPECT_EQ(o.temp_dir, "/var");
  EXPECT_EQ(o.timeout_approx, 9);
  EXPECT_FLOAT_EQ(o.timeout_exact, 1.5f);
  EXPECT_TRUE(o.use_pellix_lib);
  // -v and --verb add one each and the bundled -vv adds two, which makes 4.
  EXPECT_EQ(o.verb_count, 4);
  EXPECT_EQ(o.input_files, (std::vector<std::string>{"in.cudf"}));

  Options s;
  // "-1" and "-count(new)" are values of the options before them, while a lone "-" is an ordinary
  // positional argument.
  ASSERT_TRUE(parse({"zizuza2", "-a", "-1", "-c", "-count(new)", "-m", "rodozo", "-h", "-", "-d"}, s));
  EXPECT_EQ(s.approx_levels, -1);
  EXPECT_EQ(s.criterion_text, "-count(new)");
  EXPECT_EQ(s.mode_name, "rodozo");
  EXPECT_TRUE(s.show_help);
  EXPECT_EQ(s.determ_count, 1) << "options after the positional argument still count";
  EXPECT_EQ(s.input_files, (std::vector<std::string>{"-"}));
}

TEST(Options, LaterValuesReplaceEarlierOnes) {
  Options o;
  ASSERT_TRUE(parse({"zizuza2", "-c", "paranoid", "-c", "upgrade", "--approx=3", "-a", "-2",
                     "--timeout-exact=4", "--timeout-exact=0.25", "--timeout-approx=7", "--timeout-approx=0"},
                    o));
  EXPECT_EQ(o.criterion_text, "upgrade");
  EXPECT_EQ(o.approx_levels, -2);
  // 0.25 is exact in binary floating point, so plain equality is enough here.
  EXPECT_EQ(o.timeout_exact, 0.25f);
  EXPECT_EQ(o.timeout_approx, 0);
}

TEST(Options, UnknownOptionsMissingArgumentsAndBadValuesFail) {
  // Some rows probe limits: 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits, and 1e39
  // exceeds the largest float, about 3.4e38. The --help row shows that asking for help does not
  // hide a later error.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"zizuza2", "--bogus"}, {"zizuza2", "-x"},
        {"zizuza2", "--help", "--bogus"}, {"zizuza2", "-c"}, {"zizuza2", "--mode"},
        {"zizuza2", "--calc-lb=1"}, {"zizuza2", "-a", "abc"}, {"zizuza2", "-a", ""},
        {"zizuza2", "-a", "2x"}, {"zizuza2", "-a", "4294967297"}, {"zizuza2", "--timeout-exact=nan"},
        {"zizuza2", "--timeout-exact=inf"}, {"zizuza2", "--timeout-exact=-1"},
        {"zizuza2", "--timeout-exact=1e39"}, {"zizuza2", "--timeout-exact=fast"},
        {"zizuza2", "--timeout-approx=-5"}, {"zizuza2", "--timeout-approx=7x"},
        {"zizuza2", "a.cudf", "b.cudf"}}) {
    Options o;
    EXPECT_FALSE(parse(args, o)) << args[1];
  }
}

// Every description starts in column 37; second lines are indented by 36 blanks.
TEST(Options, UsageTextLayout) {
  Options o;
  std::ostringstream out;
  o.print(out, "prog");
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // The heading lines are 0 and 1, so the option lines run from 2 to 22.
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[0], "Usage: prog [options] file");
  EXPECT_EQ(lines[1], "Options:");
  EXPECT_EQ(lines[2], "        -a, --approx=<int>          Number of optimization criteria to approximate");
  EXPECT_EQ(lines[3], std::string(36, ' ') +
                          "Available values: [0 .. number of optimization criteria] (default = 0)");
  EXPECT_EQ(lines[22], "        -v, --verb                  Set level of verbosity");
  for (size_t i = 2; i < lines.size(); ++i) {
    // Must stay an ASSERT: it guards the reads at indexes 35 and 36 below.
    ASSERT_GT(lines[i].size(), 36u) << i;
    EXPECT_NE(lines[i][36], ' ') << lines[i];
    EXPECT_EQ(lines[i][35], ' ') << lines[i];
    // 36 leading blanks mark a continuation line; any other line has to start its option at index
    // 8.
    bool second = lines[i].compare(0, 36, std::string(36, ' ')) == 0;
    if (!second) {
      EXPECT_EQ(lines[i].compare(0, 9, "        -"), 0) << lines[i];
    }
  }
}

}  // namespace
