// How a run ends, and the lock that keeps the solution printed at most once.
//
// Every place that ends the run on bad input or a failure calls end_run(code) after
// writing its message. In the fuzzing build (ZIZUZA2_FUZZING defined) end_run throws
// RunEnded instead, so a fuzz target can treat every error path as a normal return.
#pragma once

#include <mutex>

struct RunEnded {
  int code;
};

// Flushes both standard streams (stdio and iostreams) and ends the process with `code`.
[[noreturn]] void end_run(int code);

// Held while the solution (or "FAIL") is written and while the run is torn down, so the
// signal path and the normal path never print at the same time or print twice.
std::mutex& solution_output_mutex();
