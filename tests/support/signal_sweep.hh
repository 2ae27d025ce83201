// Signals at every moment of a run's end: runs the program again and again and sends
// SIGTERM at a sweep of delays after its "# solving" line, from the first level to past
// the end, and checks each run's standard output strictly (whole lines, one solution
// block or "FAIL", nothing after the block) and each distinct printed block, as printed,
// with cudf-check.
#pragma once

#include <string>
#include <vector>

namespace signal_sweep {

// The standard output of one run, checked line by line: every line ends with a line end
// and has one of the program's forms; each "s ..." status line that reports a cost is
// followed by its "o COST" line; there is exactly one solution block (begin line, stanzas
// of "package: ", "version: ", "installed: true" and an empty line, no version twice,
// end line) and nothing after it, or, with `interrupted`, no block and "FAIL" followed by
// "interrupted before a solution was found". Returns what is wrong, or "". The block's
// text between its two comment lines goes to `block` (empty when there is none).
std::string check_output(const std::string& out, bool interrupted, std::string& block);

struct Sweep {
  std::vector<std::string> argv;  // the program and its arguments
  std::string problem;            // the document, for cudf-check
  std::string dir;                // working folder for the runs' files
  int runs = 30;                  // signalled runs
};

// One unsignalled run measures how long the program runs after "# solving"; then `runs`
// runs get SIGTERM at delays spread evenly from 0 to a fifth past that time. Every run
// must end with exit code 0 and pass check_output; cudf-check must accept each distinct
// block. Returns the first failure (with the delay and the output), or "".
std::string run(const Sweep& sweep);

}  // namespace signal_sweep
