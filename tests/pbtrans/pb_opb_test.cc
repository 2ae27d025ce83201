// The translator's buffered file and number codec, its debug printers, the OPB reader's
// accepted and rejected texts, and random OPB problems solved by the translator's own
// search against brute force.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "pb_random_problem.hh"
#include "pbtrans/debug.hh"
#include "pbtrans/ms_file.hh"
#include "pbtrans/pb_parser.hh"
#include "support/run.hh"

using namespace pbt;
using namespace pbtest;

namespace {

// Appending byte by byte keeps the 0x00 entries, which a string built from a C string would cut
// off at.
std::string bytesOf(const std::vector<int>& bytes) {
  std::string s;
  for (int b : bytes) s.push_back((char)b);
  return s;
}

}  // namespace

//=================================================================================================
// File and codec.

TEST(PbFileCodec, RoundTripsOverEveryLengthBoundary) {
  struct Case {
    uint64_t value;
    std::vector<int> bytes;
  };
  // The rows sit on both sides of each change of length. The top three bits of the first byte
  // choose the length and its low five bits are the top of the value: 0x1FFF becomes 0x80|0x1F,
  // 0xFF, and one more, 0x2000, needs 0xA0, 0x20, 0x00. From 0x20000000 on, 0xE0 is followed by
  // the whole value in eight bytes, highest first.
  const Case cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x80, 0x80}},
      {0x1FFF, {0x9F, 0xFF}},
      {0x2000, {0xA0, 0x20, 0x00}},
      {0x1FFFFF, {0xBF, 0xFF, 0xFF}},
      {0x200000, {0xC0, 0x20, 0x00, 0x00}},
      {0x1FFFFFFF, {0xDF, 0xFF, 0xFF, 0xFF}},
      {0x20000000, {0xE0, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00}},
      {1ULL << 31, {0xE0, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00}},
      {1ULL << 63, {0xE0, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {~0ULL, {0xE0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  TempDir dir;
  std::string path = dir.path() + "/codec";
  // Enough repetitions to cross the 1024-byte buffer at every offset of a value.
  const int rounds = 100;
  // One round comes to 56 bytes, so the file holds 5600.
  std::string expected;
  {
    // The inner scope destroys the File before read_file opens the path, so bytes still in the
    // buffer have to reach the disk by then.
    File out(path.c_str(), "wb");
    ASSERT_FALSE(out.null());
    for (int r = 0; r < rounds; r++)
      for (const Case& c : cases) {
        putUInt(out, c.value);
        expected += bytesOf(c.bytes);
      }
  }
  ASSERT_EQ(read_file(path), expected);
  File in(path.c_str(), "rb");
  // An ASSERT, because after one value read at the wrong length the rest would be out of step and
  // fail too.
  for (int r = 0; r < rounds; r++)
    for (const Case& c : cases) ASSERT_EQ(getUInt(in), c.value) << "round " << r;
  // The returned 0 looks the same as a stored 0; a caller that must tell them apart needs getChar,
  // as in the next check.
  EXPECT_EQ(getUInt(in), 0u);  // the end of the file reads as 0
  EXPECT_EQ(in.getChar(), EOF);
}

TEST(PbFileCodecDeath, AValueCutOffByTheEndOfTheFileEndsTheRun) {
  // Each sequence stops short of what its first byte announces: 0x80 wants one more byte and gets
  // none, 0xA0 wants two and gets one, 0xC0 wants three and gets two, 0xE0 wants eight and gets
  // none or seven.
  const std::vector<int> cut[] = {{0x80}, {0xA0, 0x01}, {0xC0, 0x01, 0x02}, {0xE0}, {0xE0, 1, 2, 3, 4, 5, 6, 7}};
  TempDir dir;
  for (const std::vector<int>& bytes : cut) {
    std::string path = dir.write("cut", bytesOf(bytes));
    // EXPECT_EXIT runs the block in a child process, so the exit with code 1 does not end the test
    // program itself.
    EXPECT_EXIT(
        {
          File in(path.c_str(), "rb");
          getUInt(in);
        },
        testing::ExitedWithCode(1), "ERROR! Encoded number cut off by the end of the file.")
        << bytes.size() << " bytes";
  }
}

TEST(PbFile, SwitchesBetweenReadingAndWritingAtTheLogicalPosition) {
  TempDir dir;
  std::string path = dir.write("f", "0123456789");
  {  // read three, then write: the write lands at the fourth byte
    File f(path.c_str(), "r+");
    EXPECT_EQ(f.getChar(), '0');
    EXPECT_EQ(f.getChar(), '1');
    EXPECT_EQ(f.getChar(), '2');
    // The buffer may have read far ahead of this; tell has to count the characters handed out, and
    // the write below has to land there too.
    EXPECT_EQ(f.tell(), 3);
    f.putChar('X');
    EXPECT_EQ(f.getChar(), '4');  // reading goes on after the written byte
    // The position is 5 after reading '4', so two back is 3, the byte just written. A seek
    // relative to the read-ahead offset would end up elsewhere.
    f.seek(-2, SEEK_CUR);
    EXPECT_EQ(f.tell(), 3);
    EXPECT_EQ(f.getChar(), 'X');
  }
  EXPECT_EQ(read_file(path), "012X456789");
  {  // append mode writes at the end
    File f(path.c_str(), "a");
    f.putChar('!');
  }
  EXPECT_EQ(read_file(path), "012X456789!");

  // Every byte value, 0xFF included, is data; a file of several buffers reads back whole.
  std::string all;
  // The data starts with 0xFF, so a reader that took that byte for the end of the file would
  // return nothing at all.
  for (int i = 0; i < 3000; i++) all.push_back((char)(255 - i % 256));
  std::string big = dir.path() + "/big";
  {
    File f(big.c_str(), "wb");
    // Where char is signed, 0xFF would otherwise be passed as -1, the usual value of EOF.
    for (char c : all) f.putChar((unsigned char)c);
  }
  File f(big.c_str(), "rb");
  std::string back;
  // c is an int so that EOF stays distinct from the byte 0xFF; the cast to char comes after the
  // comparison.
  for (int c; (c = f.getChar()) != EOF;) back.push_back((char)c);
  EXPECT_EQ(back, all);

  // The directory "none" does not exist, so the open fails, which shows through null() and not
  // through an exit.
  File missing((dir.path() + "/none/x").c_str(), "rb");
  EXPECT_TRUE(missing.null());
}

//=================================================================================================
// Debug printers.

TEST(PbDebug, PrintedForms) {
  // The added line end completes the report line. For "c -oo\n", six characters, substr(2, 3)
  // leaves "-oo".
  auto printed = [](auto&& print) {
    testing::internal::CaptureStderr();
    print();
    reportf("\n");
    std::string s = testing::internal::GetCapturedStderr();
    return s.substr(2, s.size() - 3);  // without the "c " prefix and the line end
  };
  EXPECT_EQ(printed([] { dump(Int_MIN); }), "-oo");
  EXPECT_EQ(printed([] { dump(Int_MAX); }), "+oo");
  EXPECT_EQ(printed([] { dump(Int_UNDEF); }), "-9223372036854775808");
  // The two constants share index -1 and differ in sign alone. Formulas print their index after v,
  // plain literals after x as long as no names are known.
  EXPECT_EQ(printed([] { dump(_1_); }), "v-1");
  EXPECT_EQ(printed([] { dump(_0_); }), "~v-1");
  EXPECT_EQ(printed([] { dump(_undef_); }), "v-2");
  EXPECT_EQ(printed([] { dump(~Formula(Lit(3))); }), "~v3");
  EXPECT_EQ(printed([] { dump(Lit(3, true)); }), "~x3");

  PbSolver s;
  // Variables are numbered in order of first appearance, a=0, b=1, c=2. With names known, an index
  // beyond them prints as @ and the number.
  parse_PB("min: +2 a -3 b ;\n+3 a +2 b +1 c >= 2 ;\n", s, false);
  EXPECT_EQ(printed([] { dump(Lit(1, true)); }), "~b");
  EXPECT_EQ(printed([] { dump(Lit(7)); }), "@7");
  vec<Lit> ps;
  vec<Int> cs;
  s.get_goal(ps, cs);
  EXPECT_EQ(printed([&] { dump(ps, cs); }), "2*a  -3*b");
  // Writing the assignment directly runs no propagation, so b stays open and prints as "?" while a
  // prints as 0.
  s.assignment[0] = l_False;
  ps[1] = ~ps[1];
  EXPECT_EQ(printed([&] { dump(ps, cs, s.assignment); }), "2*a:0  -3*~b:?");
  ASSERT_EQ(s.constraints.size(), 1);
  // The stored form differs from the text: the coefficient 3 of a is cut to the bound 2, which
  // satisfies the constraint just as well, and the terms are sorted by coefficient.
  EXPECT_EQ(printed([&] { dump(*s.constraints[0]); }), "1*c  2*b  2*a  in [2,+oo]");
  EXPECT_EQ(printed([&] { dump(*s.constraints[0], s.assignment); }), "1*c:?  2*b:?  2*a:0in [2,+oo]");
}

// debug_names points into a store's variable_names. Once the store is gone the printers must fall
// back to x and the index, not follow the old pointer to "a".
TEST(PbDebug, NamesDoNotOutliveTheirStore) {
  {
    PbSolver s;
    parse_PB("min: +1 a ;\n", s, false);
  }
  testing::internal::CaptureStderr();
  dump(Lit(0));
  reportf("\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "c x0\n");
}

//=================================================================================================
// Reader.

namespace {

// What the reader left in a store: names, announced counts, goal, stored constraints and
// top-level units, through the debug printers.
std::string describe(PbSolver& s) {
  // debug_names is global and s may die before the next print, so the old pointer is put back at
  // the end. Google Test allows one stderr capture at a time, so this must not be called inside
  // another.
  const vec<char*>* names = debug_names;
  debug_names = &s.variable_names;  // names even without a goal
  testing::internal::CaptureStderr();
  reportf("names:");
  for (int i = 0; i < s.variable_names.size(); i++) reportf(" %s", s.variable_names[i]);
  reportf("\nsizes: %d %d\n", s.declared_var_count, s.declared_constraint_count);
  // A goal without terms still gives a "min: " line; a null goal_function gives none.
  if (s.goal_function != nullptr) {
    vec<Lit> ps;
    vec<Int> cs;
    s.get_goal(ps, cs);
    reportf("min: ");
    dump(ps, cs);
    reportf("\n");
  }
  for (int i = 0; i < s.constraints.size(); i++) {
    dump(*s.constraints[i]);
    reportf("\n");
  }
  reportf("units:");
  for (int i = 0; i < s.trail.size(); i++) {
    reportf(" ");
    dump(s.trail[i]);
  }
  reportf("\n");
  std::string text = testing::internal::GetCapturedStderr();
  debug_names = names;
  std::string out;
  for (const std::string& line : split_lines(text)) out += line.substr(2) + "\n";
  return out;
}

}  // namespace

TEST(PbReader, AcceptedTexts) {
  struct Case {
    const char* text;
    const char* stored;  // names, sizes, goal, constraints, units
  };
  // Expected constraints are in normal form: positive coefficients, a lower bound, coefficients
  // cut to the bound. "-1 x -1 y >= -1" becomes ~x + ~y >= 1 by replacing -x with ~x - 1. "+3 x -2
  // y = 1" splits in two: 3x + 2~y >= 3 forces x, then 3~x + 2y >= 2 forces y, so just units
  // remain. Both counts must be in the header, or both stay at -1.
  const Case cases[] = {
      {"", "names:\nsizes: -1 -1\nunits:\n"},
      {"* #variable= 5 #constraint= 3", "names:\nsizes: 5 3\nunits:\n"},
      {"* #variable= 5 #constraint= 3\n+1 x +1 y >= 1;\n",
       "names: x y\nsizes: 5 3\n1*x  1*y  in [1,+oo]\nunits:\n"},
      {"* #variable= 5\n+1 x +1 y >= 1 ;", "names: x y\nsizes: -1 -1\n1*x  1*y  in [1,+oo]\nunits:\n"},
      // After a ';' and its line end, comment lines are skipped; a header there is one.
      {"+1 x +1 y >= 1;\n* #variable= 5 #constraint= 3\n\n+2 z >= 1;",
       "names: x y z\nsizes: -1 -1\n1*x  1*y  in [1,+oo]\nunits: z\n"},
      {"* comment\n* another\n\nmin: +2 a -3 b ;\n* c\n+1 a +1 b +1 c >= 2 ;\n",
       "names: a b c\nsizes: -1 -1\nmin: 2*a  -3*b\n1*a  1*b  1*c  in [2,+oo]\nunits:\n"},
      {"min: ;\n\n+1 x +1 y >= 1;", "names: x y\nsizes: -1 -1\nmin: \n1*x  1*y  in [1,+oo]\nunits:\n"},
      {"min: ; anything here\n+1 x +1 y >= 1;",
       "names: x y\nsizes: -1 -1\nmin: \n1*x  1*y  in [1,+oo]\nunits:\n"},
      {"+1 x +1 y >= 1; +1 x +1 y <= 1;\n",
       "names: x y\nsizes: -1 -1\n1*x  1*y  in [1,+oo]\n1*~x  1*~y  in [1,+oo]\nunits:\n"},
      {"+3 x -2 y = 1;\n", "names: x y\nsizes: -1 -1\nunits: x y\n"},
      {"-1 x -1 y >= -1 ;\n", "names: x y\nsizes: -1 -1\n1*~x  1*~y  in [1,+oo]\nunits:\n"},
      {"+2 x +2 y > 1;\n+2 x +2 z < 3;\n+1 x +1 w == 1;\n",
       "names: x y z w\nsizes: -1 -1\n1*x  1*y  in [1,+oo]\n1*~x  1*~z  in [1,+oo]\n"
       "1*x  1*w  in [1,+oo]\n1*~x  1*~w  in [1,+oo]\nunits:\n"},
      {"+1  \tx +1 y >= 1;", "names: x y\nsizes: -1 -1\n1*x  1*y  in [1,+oo]\nunits:\n"},
      {"- 3 x +1 y >= -2;", "names: x y\nsizes: -1 -1\n1*y  1*~x  in [1,+oo]\nunits:\n"},
      {"+43980465111039 x +1 y >= 43980465111039;", "names: x y\nsizes: -1 -1\nunits: x\n"},
      {"+1 _a9 +1 B_ >= 1;", "names: _a9 B_\nsizes: -1 -1\n1*_a9  1*B_  in [1,+oo]\nunits:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PbSolver s;
    bool ok = false;
    try {
      // With false as the last argument a parse error arrives as a thrown message, which the
      // catcher owns and must release with xfree.
      ok = parse_PB(c.text, s, false);
    } catch (const char* message) {
      ADD_FAILURE() << message;
      xfree((void*)message);
      continue;
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(describe(s), c.stored);
  }

  // A constraint the store finds unsatisfiable stops the reading there.
  PbSolver s;
  // The first line fixes x to true and the second demands ~x. "later" never gets a name, hence the
  // single variable.
  EXPECT_FALSE(parse_PB("+1 x >= 1;\n-1 x >= 0;\n+1 later >= 1;\n", s, false));
  EXPECT_EQ(s.variable_names.size(), 1);
}

TEST(PbReader, RejectedTextsEndTheRunWithTheLineAndCodeOne) {
  struct Case {
    const char* text;
    int line;
    const char* message;
  };
  // After ';' anything but a line end is read as the next constraint, so a trailing space or '\r'
  // gives an empty expression on the same line. 43980465111040 is one more than the largest
  // coefficient among the accepted texts.
  const Case cases[] = {
      {"3x >= 1;", 1, "Missing ' ' after coefficient."},
      {"+3\tx >= 1;", 1, "Missing ' ' after coefficient."},
      {"+1 ~x >= 1;", 1, "Expected start of identifier, not: ~"},
      {"x >= 1;", 1, "Empty expression."},
      {"hello world", 1, "Empty expression."},
      {"+1 x >= 1\n", 1, "Expecting ';' after constraint."},
      {"+1 x >= 1", 1, "Expecting ';' after constraint."},
      {"+1 x >= 1;\n+1 y >= 1\n", 2, "Expecting ';' after constraint."},
      {"+1 x => 1;", 1, "Expected digit, not: >"},
      {"+1 x >= ;", 1, "Expected digit, not: ;"},
      {"+1 x >= -", 1, "Expected digit, not: \xff"},  // the end of input as a character
      {"+1 x ! 1;", 1, "Expected inequality, not: !"},
      {"+1 x >= 1; \n+1 y >= 1;", 1, "Empty expression."},
      {"+1 x >= 1;\r\n", 1, "Empty expression."},
      {"\n+1 x >= 1;", 1, "Empty expression."},
      {"min: +1 x\n+1 x >= 1;", 1, "Expecting ';' after goal function."},
      {"min: ;\n* comment\n+1 x >= 1;", 2, "Empty expression."},
      {"* header\n* more\n+43980465111040 x >= 1;", 3, "Integer overflow. Use BigNum-version."},
      {"+99999999999999999999999 x >= 1;", 1, "Integer overflow. Use BigNum-version."},
      {"+1 x >= 1;\n\xff", 2, "Empty expression."},  // 0xFF is a byte, not the end
      {"+1 x >= \xff;", 1, "Expected digit, not: \xff"},
      {"* #variable= 5000000000 #constraint= 1\n", 1, "Count out of range in the size header."},
      {"* #variable= 5 #constraint= x\n", 1, "Expected digit, not: x"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each text is tried twice: here in process, where the error is thrown without its line, and
    // below through the driver, which passes true and so exits with the line in the message.
    PbSolver s;
    try {
      parse_PB(c.text, s, false);
      ADD_FAILURE() << "accepted";
    } catch (const char* message) {
      EXPECT_STREQ(message, c.message);
      xfree((void*)message);
    }
    // The file reader says where, answers "s UNKNOWN" and fails.
    std::string path = dir.write("in.opb", c.text);
    RunResult r = run_program({bin_path("pb_opb_driver"), path});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "s UNKNOWN\n");
    EXPECT_EQ(r.err, "c PARSE ERROR! [line " + std::to_string(c.line) + "] " + c.message + "\n");
  }

  // A file that is not there, and a directory (which opens, but reads nothing).
  for (const std::string& path : {dir.path() + "/missing.opb", dir.path()}) {
    RunResult r = run_program({bin_path("pb_opb_driver"), path});
    EXPECT_EQ(r.exit_code, 1) << path;
    // The run ends before any parsing, so there is no "s UNKNOWN" as after a parse error.
    EXPECT_EQ(r.out, "") << path;
    EXPECT_EQ(r.err, "c ERROR! Could not open file for reading: " + path + "\n");
  }
}

//=================================================================================================
// Solving what was read.

TEST(PbOpbSolve, RandomProblemsReadFromTextReachTheBruteForceOptimum) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(5150);
  int optima = 0;
  testing::internal::CaptureStderr();
  for (int round = 0; round < 300; round++) {
    RandomProblem p = randomProblem(rng);
    Int offset;
    std::string text = opbText(p, rng, offset);
    SCOPED_TRACE(text);
    PbSolver s;
    // Registering x0, x1, ... first ties index v to the problem's variable v, whatever order the
    // text names them in. The bit mask built from best_model below relies on it.
    for (int v = 0; v < p.vars; v++) s.getVar(("x" + std::to_string(v)).c_str());
    try {
      parse_PB(text.c_str(), s, false);
    } catch (const char* message) {
      ADD_FAILURE() << message;
      xfree((void*)message);
      continue;
    }
    Int result = s.solve(sc_Minimize);
    Int expected = p.bruteForce();
    if (expected == Int_MAX) {
      // Both values are checked because -1 alone could also be a real optimum of a goal with
      // negative coefficients.
      EXPECT_EQ(s.best_goal_value, Int_MAX);
      EXPECT_EQ(result, -1);
      continue;
    }
    unsigned a = 0;
    for (int v = 0; v < s.best_model.size(); v++)
      if (s.best_model[v]) a |= 1u << v;
    EXPECT_TRUE(p.feasible(a));
    if (p.has_goal) {
      optima++;
      // The solver's optimum is that of the text; offset, set by opbText, brings it back to the
      // scale of the problem. The next check makes sure that the model itself has this cost, not
      // just the reported number.
      EXPECT_EQ(result + offset, expected);
      EXPECT_EQ(p.goalValue(a), expected);
    }
  }
  testing::internal::GetCapturedStderr();
  // Guards against a generator that yields mostly infeasible or goalless problems, with which the
  // comparisons above would hardly run.
  EXPECT_GT(optima, 60);
}
