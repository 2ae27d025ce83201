// Test-only driver: reads one OPB file, minimises its objective with the translator's own
// search and prints the answer: "s OPTIMUM FOUND" and "o " with the optimum, "s
// SATISFIABLE" for a file without objective, or "s UNSATISFIABLE".
#include <cinttypes>
#include <cstdio>

#include "pbtrans/pb_parser.hh"
#include "pbtrans/pb_solver.hh"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE.opb\n", argv[0]);
    return 2;
  }
  pbt::PbSolver solver;
  pbt::parse_PB_file(argv[1], solver, true);
  pbt::Int result = solver.solve(pbt::sc_Minimize);
  if (result == -1 && solver.best_goal_value == pbt::Int_MAX)
    printf("s UNSATISFIABLE\n");
  else if (solver.goal_function == nullptr)
    printf("s SATISFIABLE\n");
  else
    printf("s OPTIMUM FOUND\no %" PRId64 "\n", result);
  return 0;
}
