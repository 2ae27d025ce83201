// Signals at every moment of a run's end: runs the program again and again and sends
// SIGTERM at a sweep of delays after its "# solving" line, from the first level to past
// the end, and checks each run's standard output strictly (whole lines, one solution
// block or "FAIL", nothing after the block) and each distinct printed block, as printed,
// with cudf-check. Signals at every moment of a run's start: a sweep of delays after
// the exec, each run frozen where the delay ends to see how far it has come.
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

// The run log on standard error, line by line: every line ends with a line end and has
// one of the forms of the log (the solving and printing lines, the signal's lines, the
// attribute reports, rodozo's progress lines, the out-of-memory message), so no two
// writers cut into each other's lines. Returns what is wrong, or "".
std::string check_log(const std::string& err);

struct Sweep {
  std::vector<std::string> argv;  // the program and its arguments
  std::string problem;            // the document, for cudf-check
  std::string dir;                // working folder for the runs' files
  int runs = 30;                  // signalled runs
};

// One unsignalled run measures how long the program runs after "# solving"; then `runs`
// runs get SIGTERM at delays spread evenly from 0 to a fifth past that time. Every run
// must end with exit code 0 and pass check_output and check_log; cudf-check must accept
// each distinct block. Returns the first failure (with the delay and the output), or "".
std::string run(const Sweep& sweep);

struct StartUp {
  std::vector<std::string> argv;  // the program (a path) and its arguments
  std::string dir;                // working folder for the runs' files
  int signal_number = 15;
  int runs = 100;
  int passes = 3;  // sweeps of `runs` at most (see run_start_up)
  // Seconds after the exec, at least (see run_start_up). Small: delays past the run's end
  // test nothing, and a quick run on an idle machine would leave most of them there.
  double last_delay = 0.001;
};

struct StartUpCounts {
  std::string failure;        // the first failure, or ""
  int before_program = 0;     // frozen before start-up beyond the dynamic loader's had run
  int taken = 0;              // frozen with the signal blocked: it had to be taken
  int ended_first = 0;        // the run ended before the delay did
};

// Five unsignalled runs (exit code 0) measure a run's length from its exec; then each
// run is started, stopped with SIGSTOP at a delay spread evenly from 0 to the median
// length (last_delay at least) after its exec, sent the signal and continued; the sweep is
// run again (`passes` times at most) while fewer than a quarter of its runs were stopped
// with the signal blocked. Where it stood when stopped decides what is asked of it: with
// the signal blocked in its main thread, an exit code of 0, an output check_output accepts
// as interrupted and a log check_log accepts; with the signal not blocked, that start-up
// had not gone past the kernel's part of the exec and the dynamic loader
// (the C library's heap not yet in use), where a signal ends any program before its own
// code can run. A run that ended first must have ended with 0.
StartUpCounts run_start_up(const StartUp& sweep);

}  // namespace signal_sweep
