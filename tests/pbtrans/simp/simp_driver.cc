// Test-only driver of the CNF simplifier: reads a DIMACS file, builds a Simp::Solver in
// occurrence mode occ_ProblemOnly with the settings given, solves and prints the answer,
// the full model and the simplification figures.
//
//   simp_driver [--set NAME=0|1]... [--pre-sat OUT] [--varmap FILE] [--elim-file FILE]
//               [--verbosity N] [--wait] [--quiet] input.cnf
//
// --wait prints the eliminated-clause file's name and "c ready", then reads standard input
// to its end before solving, so a test can look at the temporary file or send a signal;
// --quiet leaves out the model line.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pbtrans/simp/simp_solver.hh"

using namespace pbt;

namespace {

struct Setting {
  const char* name;
  bool* flag;
};
const Setting settings[] = {
    {"var_elim", &Simp::opt_var_elim},         {"0sub", &Simp::opt_0sub},
    {"1sub", &Simp::opt_1sub},                 {"repeated_sub", &Simp::opt_repeated_sub},
    {"def_elim", &Simp::opt_def_elim},         {"unit_def", &Simp::opt_unit_def},
    {"hyper1_res", &Simp::opt_hyper1_res},     {"pure_literal", &Simp::opt_pure_literal},
    {"asym_branch", &Simp::opt_asym_branch},   {"keep_all", &Simp::opt_keep_all},
    {"no_random", &Simp::opt_no_random},       {"niver", &Simp::opt_niver},
    {"confl_ksub", &Simp::opt_confl_ksub},     {"confl_1sub", &Simp::opt_confl_1sub},
};

[[noreturn]] void usage(const char* why) {
  fprintf(stderr, "simp_driver: %s\n", why);
  exit(1);
}

// An input that cannot be opened, or whose reading fails: a directory opens, but its
// first read fails, and would otherwise pass for an empty formula.
[[noreturn]] void unreadable() { usage("cannot read the input file"); }

// CPU seconds (user and system) of the process so far.
double cpu() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The temporary files go with the process; only unlink(2) and _exit(2) run here.
void on_signal(int signal_number) {
  Simp::removeTmpFilesAtSignal();
  _exit(128 + signal_number);
}

// The largest DIMACS variable: its literal codes and the solver's tables of two entries per
// variable stay within 32 bits.
const int64_t max_variable = (INT32_MAX - 1) / 2;
// Every variable costs the solver its tables whether a clause names it or not, so a few
// digits must not stand for a billion variables: a header may declare, and a literal may
// name, at most this many variables beyond the bytes of input read.
const int64_t spare_variables = 1 << 20;

// Reads DIMACS CNF into the solver: an optional header "p cnf VARIABLES CLAUSES" before the
// first clause, clauses of literals each closed by 0, comments from 'c' to the end of the
// line. Clauses go straight into the solver; variables are created as literals name them,
// and the ones the header declares beyond those at the end. Any fault ends the process
// with one message naming its line, and exit code 1.
class DimacsReader {
public:
  DimacsReader(FILE* in, Simp::Solver& solver) : in(in), solver(solver) { c = get(); }

  // The number of clauses read.
  int read() {
    vec<Lit> current;
    int clauses = 0;
    int clause_line = 0, last_line = 1;  // where the open clause began; the last token's line
    for (;;) {
      while (c == ' ' || c == '\t' || c == '\n' || c == '\r') next();
      if (c == EOF) break;
      last_line = line;
      if (c == 'c') {
        while (c != '\n' && c != EOF) next();
        continue;
      }
      if (c == 'p') {
        if (header_line != 0) bad(line, "a second header");
        if (clauses > 0 || current.size() > 0) bad(line, "the header after the first clause");
        readHeader();
        continue;
      }
      if (current.size() == 0) clause_line = line;
      bool neg = c == '-';
      if (neg) next();
      int64_t v = number("expected a literal", max_variable, "variable");
      if (v == 0) {
        if (header_line != 0 && clauses == declared_clauses)
          bad(clause_line, "more clauses than the header declares (" + std::to_string(declared_clauses) + ")");
        solver.addClause(current);
        current.clear();
        clauses++;
        continue;
      }
      if (v > bytes + spare_variables) bad(line, "variable " + std::to_string(v) + " out of range");
      while (solver.nVars() < v) solver.newVar();
      current.push(Lit((int)v - 1, neg));
    }
    if (current.size() > 0) bad(last_line, "a clause without its closing 0");
    if (header_line != 0) {
      if (clauses < declared_clauses)
        bad(last_line, "the header declares " + std::to_string(declared_clauses) + " clauses, the input has " +
                           std::to_string(clauses));
      if (declared_vars > bytes + spare_variables)
        bad(header_line, "variable count " + std::to_string(declared_vars) + " out of range");
      while (solver.nVars() < declared_vars) solver.newVar();
    }
    return clauses;
  }

private:
  FILE* in;
  Simp::Solver& solver;
  int c;              // the current character
  int line = 1;       // its line
  int64_t bytes = 0;  // read before it
  int header_line = 0;
  int64_t declared_vars = 0, declared_clauses = 0;

  [[noreturn]] static void bad(int at_line, const std::string& what) {
    fprintf(stderr, "simp_driver: bad DIMACS input, line %d: %s\n", at_line, what.c_str());
    exit(1);
  }

  int get() {
    int ch = getc_unlocked(in);
    if (ch == EOF && ferror(in)) unreadable();
    return ch;
  }

  void next() {
    if (c == '\n') line++;
    c = get();
    bytes++;
  }

  void blanks() {
    while (c == ' ' || c == '\t') next();
  }

  // An unsigned decimal number ending at a blank, a line end or the end of input, else the
  // fault `malformed`; one above `limit` ends the run as "NAME N out of range".
  int64_t number(const char* malformed, int64_t limit, const char* name) {
    if (c < '0' || c > '9') bad(line, malformed);
    char digits[24];  // the number's first digits, for the message
    int n = 0;
    int64_t v = 0;
    for (; c >= '0' && c <= '9'; next()) {
      if (n < (int)sizeof digits - 1) digits[n++] = (char)c;
      if (v <= limit) v = v * 10 + (c - '0');
    }
    digits[n] = 0;
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != EOF) bad(line, malformed);
    if (v > limit) bad(line, std::string(name) + " " + digits + " out of range");
    return v;
  }

  void readHeader() {
    header_line = line;
    const char* form = "the header is not \"p cnf VARIABLES CLAUSES\"";
    next();
    if (c != ' ' && c != '\t') bad(line, form);
    blanks();
    for (const char* k = "cnf"; *k != 0; k++, next())
      if (c != *k) bad(line, form);
    if (c != ' ' && c != '\t') bad(line, form);
    blanks();
    declared_vars = number(form, max_variable, "variable count");
    blanks();
    declared_clauses = number(form, INT32_MAX, "clause count");
    while (c == ' ' || c == '\t' || c == '\r') next();
    if (c != '\n' && c != EOF) bad(line, form);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const char* input = nullptr;
  const char* elim_name = nullptr;
  bool wait = false;
  bool quiet = false;  // no model line
  int verbosity = 0;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage("missing value");
      return argv[++i];
    };
    if (a == "--set") {
      std::string kv = value();
      size_t eq = kv.find('=');
      if (eq == std::string::npos) usage("--set NAME=0|1");
      bool found = false;
      for (const Setting& s : settings)
        if (kv.compare(0, eq, s.name) == 0 && eq == strlen(s.name)) {
          *s.flag = kv.substr(eq + 1) == "1";
          found = true;
        }
      if (!found) usage("unknown setting");
    } else if (a == "--pre-sat") {
      Simp::opt_pre_sat = true;
      Simp::output_file = value();
    } else if (a == "--varmap") {
      Simp::varmap_file = value();
    } else if (a == "--elim-file") {
      elim_name = value();
    } else if (a == "--verbosity") {
      verbosity = atoi(value());
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "--wait") {
      wait = true;
    } else if (input == nullptr) {
      input = argv[i];
    } else {
      usage("one input file");
    }
  }
  if (input == nullptr) usage("no input file");

  struct sigaction action = {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGHUP, SIGINT, SIGTERM, SIGUSR1}) sigaction(s, &action, nullptr);

  double start = cpu();
  FILE* in = fopen(input, "rb");
  if (in == nullptr) unreadable();
  Simp::Solver* solver = new Simp::Solver(Simp::occ_ProblemOnly, elim_name);
  solver->verbosity = verbosity;
  int clauses = DimacsReader(in, *solver).read();
  fclose(in);
  int vars = solver->nVars();
  double parsed = cpu();
  if (wait) {
    for (int i = 0; i < Simp::tmpFileCount(); i++) printf("c temporary file: %s\n", Simp::tmpFileName(i));
    printf("c ready\n");
    fflush(stdout);
    while (getchar() != EOF) {
    }
  }
  bool sat = solver->solve();
  double solved = cpu();
  printf("c variables: %d clauses: %d\n", vars, clauses);
  // A contradiction found before simplification (among the clauses read, or by their first
  // propagation) leaves it out: the solver still holds what it was given.
  int left = solver->stats.simplified_clauses >= 0 ? solver->stats.simplified_clauses : solver->nProblemClauses();
  printf("c after simplification: clauses: %d eliminated variables: %d\n", left, solver->nEliminated());
  printf("c cpu time: parse %.3f solve %.3f\n", parsed - start, solved - parsed);
  printf("s %s\n", sat ? "SATISFIABLE" : "UNSATISFIABLE");
  if (sat && !quiet) {
    printf("v");
    for (int v = 0; v < solver->model.size(); v++) {
      lbool x = solver->model[v];
      if (x == l_True)
        printf(" %d", v + 1);
      else if (x == l_False)
        printf(" -%d", v + 1);
      else
        printf(" ?%d", v + 1);
    }
    printf(" 0\n");
  }
  delete solver;
  return sat ? 10 : 20;
}
