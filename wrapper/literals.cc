/*
 * Converts literals to and from MiniSat's through the shared integer code, checking the variable's
 * range only on the way in.
 */
#include "wrapper/literals.hh"

#include <iostream>

#include <minisat/core/SolverTypes.h>

#include "util/run_control.hh"

void check_ms_var(uint64_t var) {
  if (var <= MS_MAX_VAR) return;
  std::cerr << "Variable id " << var << " is too large for MiniSat's 32-bit literals. Exiting."
            << std::endl;
  end_run(1);
}

// For example, -3 passes the check and becomes code 7.
Minisat::Lit to_ms_lit(LINT l) { return Minisat::toLit(to_code32(l, check_ms_var)); }

LINT from_ms_lit(Minisat::Lit p) { return from_lit_code(static_cast<ULINT>(Minisat::toInt(p))); }
