// The enumerator checked against brute force: on small random formulas every printed set
// must be a minimal correction set, no set may repeat, a run to completion must print
// every MCS, and the cheapest printed set must cost the optimum.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run.hh"

namespace {

struct Clause {
  std::vector<int> lits;
  long long weight;  // 0 for hard
};

struct Instance {
  int nvars;
  std::vector<Clause> clauses;  // file order
};

std::string to_wcnf(const Instance& in) {
  long long top = 1;
  for (const Clause& c : in.clauses) top += c.weight;
  std::ostringstream s;
  s << "c random instance\np wcnf " << in.nvars << " " << in.clauses.size() << " " << top << "\n";
  for (const Clause& c : in.clauses) {
    s << (c.weight ? c.weight : top);
    for (int l : c.lits) s << " " << l;
    s << " 0\n";
  }
  return s.str();
}

bool clause_true(const Clause& c, unsigned assignment) {
  for (int l : c.lits) {
    bool v = (assignment >> (std::abs(l) - 1)) & 1u;
    if ((l > 0) == v) return true;
  }
  return false;
}

// Whether the hard clauses plus every soft clause outside `removed` (1-based positions)
// can all hold.
bool satisfiable_without(const Instance& in, const std::set<int>& removed) {
  for (unsigned a = 0; a < (1u << in.nvars); ++a) {
    bool ok = true;
    for (size_t i = 0; i < in.clauses.size() && ok; ++i)
      if (!removed.count(static_cast<int>(i + 1))) ok = clause_true(in.clauses[i], a);
    if (ok) return true;
  }
  return false;
}

// All MCSes by brute force: the sets of soft clauses falsified by some model of the hard
// clauses, kept when no other such set is strictly inside them.
std::set<std::set<int>> all_mcses(const Instance& in) {
  std::set<std::set<int>> falsified;
  for (unsigned a = 0; a < (1u << in.nvars); ++a) {
    std::set<int> f;
    bool hard_ok = true;
    for (size_t i = 0; i < in.clauses.size(); ++i) {
      bool t = clause_true(in.clauses[i], a);
      if (!t && in.clauses[i].weight == 0) hard_ok = false;
      if (!t && in.clauses[i].weight) f.insert(static_cast<int>(i + 1));
    }
    if (hard_ok) falsified.insert(f);
  }
  std::set<std::set<int>> minimal;
  for (const auto& s : falsified) {
    bool has_smaller = false;
    for (const auto& t : falsified)
      if (t != s && std::includes(s.begin(), s.end(), t.begin(), t.end())) has_smaller = true;
    if (!has_smaller) minimal.insert(s);
  }
  return minimal;
}

// The sets of the "c MCS: " lines; every such line must end in " 0" or be "0".
std::vector<std::set<int>> printed_sets(const std::string& out) {
  std::vector<std::set<int>> sets;
  for (const std::string& line : split_lines(out)) {
    if (line.rfind("c MCS: ", 0) != 0) continue;
    std::istringstream s(line.substr(7));
    std::set<int> set;
    int k, last = -1;
    while (s >> k) {
      if (k) set.insert(k);
      last = k;
    }
    EXPECT_EQ(last, 0) << line;
    sets.push_back(set);
  }
  return sets;
}

Instance random_instance(std::mt19937& rng) {
  Instance in;
  in.nvars = 2 + rng() % 6;
  int nclauses = 1 + rng() % 12;
  for (int i = 0; i < nclauses; ++i) {
    Clause c;
    c.weight = rng() % 3 == 0 ? 0 : 1 + rng() % 9;
    int len = c.weight ? rng() % 4 : 1 + rng() % 3;  // empty soft clauses included
    for (int j = 0; j < len; ++j) {
      int v = 1 + rng() % in.nvars;
      c.lits.push_back(rng() % 2 ? v : -v);
    }
    in.clauses.push_back(c);
  }
  return in;
}

TEST(Pellix2, MatchesBruteForceOnRandomFormulas) {
  std::mt19937 rng(4711);
  TempDir dir;
  int with_hard_unsat = 0, with_sets = 0;
  // One process per round: sized for sanitizer builds, where each start is slow.
  for (int round = 0; round < 200; ++round) {
    Instance in = random_instance(rng);
    std::string path = dir.write("f.wcnf", to_wcnf(in));
    RunResult r = run_program({bin_path("pellix2"), "-T", "20", path});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::set<int>> sets = printed_sets(r.out);
    std::set<std::set<int>> expected = all_mcses(in);
    SCOPED_TRACE(to_wcnf(in) + "output:\n" + r.out);
    if (expected.empty()) {
      ++with_hard_unsat;
      EXPECT_TRUE(sets.empty());
      continue;
    }
    ++with_sets;
    std::set<std::set<int>> distinct(sets.begin(), sets.end());
    EXPECT_EQ(distinct.size(), sets.size()) << "a set was printed twice";
    for (const auto& s : sets) {
      EXPECT_TRUE(satisfiable_without(in, s)) << "not a correction set";
      for (int c : s) {
        std::set<int> smaller = s;
        smaller.erase(c);
        EXPECT_FALSE(satisfiable_without(in, smaller)) << "not minimal";
      }
    }
    EXPECT_EQ(distinct, expected);
    long long best = LLONG_MAX, optimum = LLONG_MAX;
    auto cost = [&](const std::set<int>& s) {
      long long c = 0;
      for (int p : s) c += in.clauses[p - 1].weight;
      return c;
    };
    for (const auto& s : sets) best = std::min(best, cost(s));
    for (const auto& s : expected) optimum = std::min(optimum, cost(s));
    EXPECT_EQ(best, optimum);
  }
  // The generator must exercise both outcomes.
  EXPECT_GT(with_hard_unsat, 5);
  EXPECT_GT(with_sets, 150);
}

// A run under an address-space cap of 400 MB, far above what these formulas need: the
// tables must follow what the file holds, not the counts of its header or the numbers
// of its variables. (The sanitizer reserves more address space than any cap allows.)
RunResult run_capped(const std::string& path) {
#if defined(__SANITIZE_ADDRESS__)
  return run_program({bin_path("pellix2"), path});
#else
  return run_program({"/bin/sh", "-c", "ulimit -v 400000 && exec \"$0\" \"$1\"", bin_path("pellix2"), path});
#endif
}

TEST(Pellix2, FixedFormulas) {
  struct Case {
    const char* name;
    const char* text;
    const char* out;
  } cases[] = {
      {"hard clauses unsatisfiable", "p wcnf 1 3 5\n5 1 0\n5 -1 0\n2 1 0\n", ""},
      {"cnf: all clauses hard, satisfiable", "p cnf 2 2\n1 2 0\n-1 0\n", "c MCS: 0\n"},
      {"cnf unsatisfiable", "p cnf 1 2\n1 0\n-1 0\n", ""},
      {"no clause at all", "p cnf 0 0\n", "c MCS: 0\n"},
      {"everything satisfiable", "p wcnf 2 2 9\n9 1 2 0\n3 -1 0\n", "c MCS: 0\n"},
      {"empty soft clause is in every set", "p wcnf 1 2 9\n4 0\n3 1 0\n", "c MCS: 1 0\n"},
      {"comments and clauses across lines", "c x\np wcnf 1 3 9\nc y\n9 1\n 0 3\n-1 0 2 1 0\n",
       "c MCS: 2 0\n"},
      {"wcnf without top: all soft", "p wcnf 1 2\n1 1 0\n1 -1 0\n", nullptr},
      {"header declares 3x10^8 variables", "p cnf 300000000 1\n1 0\n", "c MCS: 0\n"},
      {"header declares 2x10^9 variables", "p wcnf 2000000000 3 9\n9 1 0\n5 -1 0\n3 2 0\n",
       "c MCS: 2 0\n"},
      {"header declares 3x10^9 clauses", "p cnf 1 3000000000\n1 0\n", "c MCS: 0\n"},
      {"the largest variable number", "p wcnf 1 2 9\n9 1073741822 0\n4 -1073741822 0\n", "c MCS: 2 0\n"},
      // Far apart numbers, each of them kept apart: x1000000 forces x5, which the third
      // clause wants false and the fourth true.
      {"sparse variable numbers", "p wcnf 3 4 9\n9 -1000000 5 0\n9 1000000 0\n2 -5 0\n1 5 7 0\n",
       "c MCS: 3 0\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = run_capped(dir.write("f", c.text));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    if (c.out) {
      EXPECT_EQ(r.out, c.out);
    } else {
      std::vector<std::set<int>> sets = printed_sets(r.out);
      std::set<std::set<int>> got(sets.begin(), sets.end());
      EXPECT_EQ(got, (std::set<std::set<int>>{{1}, {2}}));
    }
  }
}

TEST(Pellix2, BadInputAndOptionsFail) {
  struct Case {
    std::vector<std::string> args;  // "@" is replaced by the file
    const char* text;
    int code;
  } cases[] = {
      {{"@"}, "1 2 0\n", 1},                          // no header
      {{"@"}, "p wcnf 2 1 5\n3 1 2\n", 1},            // clause not closed
      {{"@"}, "p wcnf 2 1 5\n0 1 0\n", 1},            // weight below 1
      {{"@"}, "p cnf 2 1\n1 x 0\n", 1},               // not a number
      {{"@"}, "p cnf 2 1\n99999999999 0\n", 1},       // literal out of range
      {{"-q", "@"}, "p cnf 0 0\n", 2},                // unknown option
      {{"-T", "@"}, "p cnf 0 0\n", 2},                // -T takes the file as its value
      {{"-T", "-3", "@"}, "p cnf 0 0\n", 2},
      {{}, "", 2},                                    // no file
      {{"@", "@"}, "p cnf 0 0\n", 2},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string path = dir.write("f", c.text);
    std::vector<std::string> argv = {bin_path("pellix2")};
    for (const std::string& a : c.args) argv.push_back(a == "@" ? path : a);
    RunResult r = run_program(argv);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
  }
  RunResult missing = run_program({bin_path("pellix2"), dir.path() + "/nothing-here"});
  EXPECT_EQ(missing.exit_code, 1);
}

// Help, once the command line reaches it, is the whole answer: the usage line on standard
// output, and no file read.
TEST(Pellix2, HelpIsTheUsageLine) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-h"}, {"--help"}, {"-T", "5", "-h"}, {"-h", "/nonexistent/file"}, {"-h", "-q"}}) {
    std::vector<std::string> argv = {bin_path("pellix2")};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r = run_program(argv);
    SCOPED_TRACE(args.back());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "usage: pellix2 [-T secs] [-n count] [-h] FILE\n");
    EXPECT_EQ(r.err, "");
  }
}

// 2^24 MCSes: the run must stop at its wall-clock limit (and the count limit), having
// printed whole lines only.
TEST(Pellix2, StopsAtItsLimits) {
  std::ostringstream s;
  s << "p wcnf 48 72 1000\n";
  for (int i = 0; i < 24; ++i) s << "1000 -" << 2 * i + 1 << " -" << 2 * i + 2 << " 0\n";
  for (int v = 1; v <= 48; ++v) s << "1 " << v << " 0\n";
  TempDir dir;
  std::string path = dir.write("f.wcnf", s.str());
  RunResult timed = run_program({bin_path("pellix2"), "-T", "1", path});
  EXPECT_EQ(timed.exit_code, 0);
  std::vector<std::set<int>> sets = printed_sets(timed.out);
  EXPECT_GT(sets.size(), 0u);
  EXPECT_LT(sets.size(), 1u << 24);
  for (const auto& set : sets) EXPECT_EQ(set.size(), 24u);
  EXPECT_EQ(timed.out.back(), '\n');

  RunResult counted = run_program({bin_path("pellix2"), "-n", "3", path});
  EXPECT_EQ(printed_sets(counted.out).size(), 3u);
}

}  // namespace
