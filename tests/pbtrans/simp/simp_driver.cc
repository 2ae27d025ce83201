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

// Clauses go straight into the solver; variables are created as literals name them.
bool readDimacs(FILE* in, Simp::Solver& solver, int& clauses) {
  vec<Lit> current;
  clauses = 0;
  int c = getc_unlocked(in);
  for (;;) {
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = getc_unlocked(in);
    if (c == EOF) break;
    if (c == 'c' || c == 'p') {
      if (c == 'p') {
        int vars, clauses_declared;
        if (fscanf(in, " cnf %d %d", &vars, &clauses_declared) != 2) return false;
        solver.reserveVars(vars);
        while (solver.nVars() < vars) solver.newVar();
      }
      while (c != '\n' && c != EOF) c = getc_unlocked(in);
      continue;
    }
    bool neg = c == '-';
    if (neg) c = getc_unlocked(in);
    if (c < '0' || c > '9') return false;
    int v = 0;
    while (c >= '0' && c <= '9') {
      v = v * 10 + (c - '0');
      c = getc_unlocked(in);
    }
    if (v == 0) {
      solver.addClause(current);
      current.clear();
      clauses++;
      continue;
    }
    while (solver.nVars() < v) solver.newVar();
    current.push(Lit(v - 1, neg));
  }
  if (current.size() > 0) {
    solver.addClause(current);
    clauses++;
  }
  return true;
}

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
  if (in == nullptr) usage("cannot read the input file");
  Simp::Solver* solver = new Simp::Solver(Simp::occ_ProblemOnly, elim_name);
  solver->verbosity = verbosity;
  int clauses;
  if (!readDimacs(in, *solver, clauses)) usage("bad DIMACS input");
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
  printf("c after simplification: clauses: %d eliminated variables: %d\n", solver->stats.simplified_clauses,
         solver->nEliminated());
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
