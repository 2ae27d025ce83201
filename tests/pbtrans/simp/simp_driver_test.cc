// The simplifier through its test-only driver: the simplified formula written as DIMACS or
// BCNF is equisatisfiable with the input, and the temporary elimination file lives exactly
// as long as the solver, also when the driver is ended by a signal.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pbtrans/sat_oracle.hh"
#include "support/run.hh"

namespace {

typedef std::vector<std::vector<int>> Cnf;

const std::string driver = std::string(Z2_BIN_DIR) + "/simp_driver";

std::string dimacsText(const Cnf& f) {
  int vars = 0;
  for (const auto& c : f)
    for (int l : c) vars = std::max(vars, std::abs(l));
  std::ostringstream out;
  out << "p cnf " << vars << " " << f.size() << "\n";
  for (const auto& c : f) {
    for (int l : c) out << l << " ";
    out << "0\n";
  }
  return out.str();
}

bool satisfiable(const Cnf& f) {
  std::vector<LitVector> cs;
  for (const auto& c : f) cs.push_back(LitVector(c.begin(), c.end()));
  return SatOracle(cs).satisfiable({});
}

// A Tseitin circuit of and/xor gates with some outputs asserted: elimination has work.
Cnf circuit(std::mt19937& rng, int inputs, int gates) {
  Cnf f;
  int next = inputs;
  auto sig = [&](int upto) {
    int v = 1 + (int)(rng() % upto);
    return rng() % 2 ? v : -v;
  };
  for (int g = 0; g < gates; g++) {
    int x = ++next, a = sig(x - 1), b = sig(x - 1);
    while (std::abs(a) == std::abs(b)) b = sig(x - 1);
    if (rng() % 2) {
      f.push_back({-x, a});
      f.push_back({-x, b});
      f.push_back({x, -a, -b});
    } else {
      f.push_back({-x, a, b});
      f.push_back({-x, -a, -b});
      f.push_back({x, -a, b});
      f.push_back({x, a, -b});
    }
  }
  for (int i = 0; i < 4; i++) f.push_back({sig(next)});
  for (int i = 0; i < inputs; i++) f.push_back({sig(inputs), sig(inputs), sig(inputs)});
  return f;
}

Cnf parseDimacs(const std::string& text, int& header_vars, int& header_clauses) {
  Cnf f;
  std::istringstream in(text);
  std::string line;
  header_vars = header_clauses = -1;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == 'c') continue;
    if (line[0] == 'p') {
      sscanf(line.c_str(), "p cnf %d %d", &header_vars, &header_clauses);
      continue;
    }
    std::istringstream ls(line);
    std::vector<int> c;
    int l;
    while (ls >> l && l != 0) c.push_back(l);
    f.push_back(c);
  }
  return f;
}

Cnf parseBcnf(const std::string& bytes, int& vars) {
  std::vector<int> w(bytes.size() / 4);
  memcpy(w.data(), bytes.data(), w.size() * 4);
  Cnf f;
  vars = w.size() >= 4 ? w[2] : -1;
  size_t at = 4;
  while (at < w.size()) {
    size_t end = at + w[at];
    for (size_t k = at + 1; k < end; k += w[k] + 1) {
      std::vector<int> c;
      for (int i = 0; i < w[k]; i++) {
        int code = w[k + 1 + i];
        c.push_back(code & 1 ? -(code / 2 + 1) : code / 2 + 1);
      }
      f.push_back(c);
    }
    at = end + 1;
  }
  return f;
}

}  // namespace

TEST(SimpDriver, WrittenFormulasAreEquisatisfiableWithTheInput) {
  std::mt19937 rng(99);
  int sat = 0, unsat = 0, shrunk = 0;
  for (int round = 0; round < 16; round++) {
    Cnf f = circuit(rng, 6 + (int)(rng() % 8), 10 + (int)(rng() % 30));
    bool expected = satisfiable(f);
    (expected ? sat : unsat)++;
    TempDir dir;
    std::string in = dir.write("in.cnf", dimacsText(f));
    // Each output name picks its format: ".bcnf" words, anything else DIMACS text, "-" on
    // standard output.
    for (std::string out_name : {"out.cnf", "out.bcnf", "-"}) {
      std::string out = out_name == "-" ? "-" : dir.path() + "/" + out_name;
      RunResult r = run_program({driver, "--pre-sat", out, "--varmap", dir.path() + "/map", in});
      if (r.out.find("s UNSATISFIABLE") != std::string::npos) {
        // A contradiction found while simplifying ends before anything is written.
        EXPECT_FALSE(expected) << "round " << round;
        continue;
      }
      ASSERT_EQ(r.exit_code, 0) << r.err;
      Cnf g;
      int vars, clauses = -1;
      if (out_name == "out.bcnf") {
        std::string bytes = read_file(out);
        ASSERT_EQ(bytes.substr(0, 4), "BCNF");
        g = parseBcnf(bytes, vars);
        clauses = (int)g.size();
      } else {
        std::string text = out == "-" ? r.out : read_file(out);
        g = parseDimacs(text, vars, clauses);
        EXPECT_NE(text.find("c   #vars: "), std::string::npos);
      }
      EXPECT_EQ(clauses, (int)g.size()) << out_name;
      for (const auto& c : g)
        for (int l : c) EXPECT_LE(std::abs(l), vars) << out_name;
      if ((int)g.size() < (int)f.size()) shrunk++;
      ASSERT_EQ(satisfiable(g), expected) << out_name << " round " << round;
      std::string map = read_file(dir.path() + "/map");
      int total = -1;
      sscanf(map.c_str(), "%d 0", &total);
      EXPECT_GE(total, 1) << map;
    }
  }
  EXPECT_GT(sat, 0);
  EXPECT_GT(unsat, 0);
  EXPECT_GT(shrunk, 0);
}

namespace {

struct Child {
  pid_t pid = -1;
  int to = -1;    // its standard input
  FILE* from = nullptr;  // its standard output
};

Child start(const std::vector<std::string>& args) {
  int in_pipe[2], out_pipe[2];
  EXPECT_EQ(pipe(in_pipe), 0);
  EXPECT_EQ(pipe(out_pipe), 0);
  Child c;
  c.pid = fork();
  if (c.pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    close(in_pipe[1]);
    close(out_pipe[0]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  c.to = in_pipe[1];
  c.from = fdopen(out_pipe[0], "r");
  return c;
}

// Reads the driver's lines up to "c ready" and returns the temporary files it reported.
std::vector<std::string> waitReady(Child& c) {
  std::vector<std::string> names;
  char line[4096];
  while (fgets(line, sizeof line, c.from) != nullptr) {
    std::string l(line);
    if (!l.empty() && l.back() == '\n') l.pop_back();
    if (l == "c ready") break;
    const std::string tag = "c temporary file: ";
    if (l.compare(0, tag.size(), tag) == 0) names.push_back(l.substr(tag.size()));
  }
  return names;
}

// Descriptors of the process open on files under the elimination prefix.
int openElimFiles(pid_t pid) {
  std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return -1;
  int n = 0;
  while (struct dirent* e = readdir(d)) {
    char target[4096];
    ssize_t len = readlink((dir + "/" + e->d_name).c_str(), target, sizeof target - 1);
    if (len <= 0) continue;
    target[len] = 0;
    if (strncmp(target, "/tmp/tmp_elims__", 16) == 0) n++;
  }
  closedir(d);
  return n;
}

}  // namespace

TEST(SimpDriver, OneTemporaryFileWhileTheSolverLivesNoneAfterAlsoOnASignal) {
  std::mt19937 rng(5);
  TempDir dir;
  std::string in = dir.write("in.cnf", dimacsText(circuit(rng, 10, 40)));
  struct Row {
    const char* how;
    int signal_number;  // 0: the driver finishes normally
  };
  const Row rows[] = {{"normal end", 0}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
  for (const Row& row : rows) {
    Child c = start({driver, "--wait", in});
    std::vector<std::string> names = waitReady(c);
    ASSERT_EQ(names.size(), 1u) << row.how;
    const std::string& name = names[0];
    EXPECT_EQ(name.size(), 22u) << name;
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0) << row.how;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << row.how;
    EXPECT_EQ(openElimFiles(c.pid), 1) << row.how;
    if (row.signal_number != 0) kill(c.pid, row.signal_number);
    close(c.to);
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, c.from) != nullptr) {
    }
    fclose(c.from);
    int status = 0;
    ASSERT_EQ(waitpid(c.pid, &status, 0), c.pid);
    ASSERT_TRUE(WIFEXITED(status)) << row.how;
    if (row.signal_number != 0)
      EXPECT_EQ(WEXITSTATUS(status), 128 + row.signal_number) << row.how;
    else
      EXPECT_TRUE(WEXITSTATUS(status) == 10 || WEXITSTATUS(status) == 20) << row.how;
    EXPECT_EQ(access(name.c_str(), F_OK), -1) << row.how << ": " << name << " is left behind";
  }
}

TEST(SimpDriver, FailuresToOpenOrWriteTheOutputsEndTheRunWithTheirCodes) {
  TempDir dir;
  std::string in = dir.write("in.cnf", "p cnf 3 2\n1 2 0\n-1 3 0\n");
  struct Row {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  const std::string missing = dir.path() + "/no/such/dir/";
  // A device that takes no byte: every open succeeds and every write fails.
  const std::string full_bcnf = dir.path() + "/full.bcnf";
  ASSERT_EQ(symlink("/dev/full", full_bcnf.c_str()), 0);
  const Row rows[] = {
      {{"--pre-sat", "/dev/full"}, 1, "ERROR! Could not write output file: /dev/full"},
      {{"--pre-sat", full_bcnf}, 2, "ERROR! Could not write file: "},
      {{"--pre-sat", dir.path() + "/ok2.cnf", "--varmap", "/dev/full"}, 1, "ERROR! Could not write output file: /dev/full"},
      {{"--elim-file", "/dev/full"}, 1, "Could not write the eliminated-clause file"},
      {{"--pre-sat", missing + "x.cnf"}, 1, "ERROR! Could not open output file: "},
      {{"--pre-sat", missing + "x.bcnf"}, 2, "ERROR! Could not open file for writing: "},
      {{"--pre-sat", dir.path() + "/ok.cnf", "--varmap", missing + "map"}, 1, "ERROR! Could not open output file: "},
      {{"--elim-file", missing + "elims"}, 1, "Could not open the eliminated-clause file"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> argv = {driver};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    argv.push_back(in);
    RunResult r = run_program(argv);
    EXPECT_EQ(r.exit_code, row.code) << r.err;
    EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
  }
}

// An input that is missing, or a directory (which opens, but whose first read fails), is
// refused alike; a directory was once read as an empty, satisfiable formula.
TEST(SimpDriver, InputsThatCannotBeReadAreRefused) {
  TempDir dir;
  for (const std::string& path : {dir.path() + "/missing.cnf", dir.path()}) {
    SCOPED_TRACE(path);
    RunResult r = run_program({driver, path});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "simp_driver: cannot read the input file\n");
  }
}

// Every fault of the input is one line on standard error naming the input's line, exit
// code 1 and nothing on standard output; sound input the reader has always taken (no
// header, variables above the header's count, declared variables no clause names) is read
// as before. No number in the input makes the driver reserve or create variables beyond
// what the input's size accounts for.
TEST(SimpDriver, DimacsInputIsReadOrRefusedWithItsLine) {
  struct Row {
    const char* input;
    int code;
    std::vector<std::string> lines;  // code 1: the message after "line "; else lines of the output
  };
  const Row rows[] = {
      // Numbers out of range: beyond 32 bits, or far beyond what the input spells out.
      {"p cnf 2 1\n2147483648 0\n", 1, {"2: variable 2147483648 out of range"}},
      {"p cnf 2 1\n1 -99999999999999999999 0\n", 1, {"2: variable 99999999999999999999 out of range"}},
      {"p cnf 2 1\n1000000000 0\n", 1, {"2: variable 1000000000 out of range"}},
      {"p cnf 99999999999 1\n1 0\n", 1, {"1: variable count 99999999999 out of range"}},
      {"p cnf 1000000000 1\n1 0\n", 1, {"1: variable count 1000000000 out of range"}},
      {"p cnf 2 99999999999\n1 0\n", 1, {"1: clause count 99999999999 out of range"}},
      // Clauses against their closing 0 and the header's count.
      {"p cnf 1 1\n1\n", 1, {"2: a clause without its closing 0"}},
      {"p cnf 3 1\n1\n2\n\n", 1, {"3: a clause without its closing 0"}},
      {"1 2 0\n-1", 1, {"2: a clause without its closing 0"}},
      {"p cnf 2 2\n1 0\n", 1, {"2: the header declares 2 clauses, the input has 1"}},
      {"p cnf 2 3\nc none\n", 1, {"2: the header declares 3 clauses, the input has 0"}},
      {"p cnf 2 1\n1 0\n2\n-1 0\n", 1, {"3: more clauses than the header declares (1)"}},
      {"p cnf 2 0\n0\n", 1, {"2: more clauses than the header declares (0)"}},
      // The header.
      {"p cnf 2 1\np cnf 2 1\n1 0\n", 1, {"2: a second header"}},
      {"c first\n1 0\np cnf 2 1\n", 1, {"3: the header after the first clause"}},
      {"p cnf 2\n1 0\n", 1, {"1: the header is not \"p cnf VARIABLES CLAUSES\""}},
      {"p cnf 2 1 3\n1 0\n", 1, {"1: the header is not \"p cnf VARIABLES CLAUSES\""}},
      {"p cnf -2 1\n1 0\n", 1, {"1: the header is not \"p cnf VARIABLES CLAUSES\""}},
      {"p dnf 2 1\n1 0\n", 1, {"1: the header is not \"p cnf VARIABLES CLAUSES\""}},
      {"pcnf 2 1\n1 0\n", 1, {"1: the header is not \"p cnf VARIABLES CLAUSES\""}},
      // Literals.
      {"p cnf 2 1\n1 x 0\n", 1, {"2: expected a literal"}},
      {"p cnf 2 1\n12x 0\n", 1, {"2: expected a literal"}},
      {"p cnf 2 1\nc one\n1 2\n  -\n", 1, {"4: expected a literal"}},
      {"%\n0\n", 1, {"1: expected a literal"}},
      // Accepted.
      {"p cnf 1 2\n1 0\n-1 0\n", 20,
       {"c variables: 1 clauses: 2", "c after simplification: clauses: 0 eliminated variables: 0"}},
      {"p cnf 1 1\n1 -3 0\n", 10, {"c variables: 3 clauses: 1"}},
      {"p cnf 4 1\n1 0\n", 10, {"c variables: 4 clauses: 1", "v 1 -2 -3 -4 0"}},
      {"p cnf 1000 0\n", 10, {"c variables: 1000 clauses: 0"}},
      {"1 -2 0\n2 0\n", 10, {"c variables: 2 clauses: 2", "v 1 2 0"}},
      {"c a\r\n  p cnf 2 1 \r\n1 c part of no clause\n-2 0\r\n", 10, {"c variables: 2 clauses: 1"}},
      {"", 10, {"c variables: 0 clauses: 0", "v 0"}},
  };
  TempDir dir;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    std::string in = dir.write("in.cnf", row.input);
    RunResult r = run_program({driver, in});
    EXPECT_EQ(r.exit_code, row.code) << r.err;
    if (row.code == 1) {
      EXPECT_EQ(r.err, "simp_driver: bad DIMACS input, line " + row.lines[0] + "\n");
      EXPECT_EQ(r.out, "");
      continue;
    }
    EXPECT_EQ(r.err, "");
    std::vector<std::string> out = split_lines(r.out);
    for (const std::string& line : row.lines)
      EXPECT_NE(std::find(out.begin(), out.end(), line), out.end()) << line << " not in\n" << r.out;
  }
}
