// Reader of pseudo-Boolean problems in OPB text: an optional "* #variable= N
// #constraint= M" header, an optional "min:" objective and linear constraints over named
// 0/1 variables ("+3 x -2 y >= 1 ;"), fed into a PbSolver in text order.
#pragma once

#include "pbtrans/pb_solver.hh"

namespace pbt {

// A file that can not be opened ends the run ("ERROR! Could not open file for reading:
// ", exit code 1). A syntax error ends the run with "PARSE ERROR! [line N] message",
// "s UNKNOWN" on standard output and exit code 1 when exit_on_error is set; otherwise the
// message is thrown as a malloc'd const char* that the caller frees.
void parse_PB_file(const char* filename, PbSolver& solver, bool exit_on_error);
// The same over a zero-terminated text; false when the solver refused a constraint
// (the rest of the text is then not read).
bool parse_PB(const char* text, PbSolver& solver, bool exit_on_error);

char* Xstrdup(const char* text);

}  // namespace pbt
