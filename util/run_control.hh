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

// Flushes both standard streams (stdio and iostreams) and ends the process with `code`;
// a run that would end with 0 but could not write all of its standard output ends with
// 1 and says so.
[[noreturn]] void end_run(int code);

// The signal path calls begin_signal_exit() before it prints, and stops a running tool
// after that: a thread that then finds the tool gone must not report a failure of the
// tool and end the run; it waits in wait_for_signal_exit() for the signal path to end
// the process. (Such threads never hold solution_output_mutex().)
void begin_signal_exit();
bool signal_exit_begun();
[[noreturn]] void wait_for_signal_exit();

// Flushes standard output (iostream and stdio) and tells whether any write to it has
// failed (a full disk, a closed pipe, a closed descriptor).
bool standard_output_failed();

// Ends the run (code 1) when the weights of the soft clauses, or the sizes a criterion
// adds up, do not fit in a 64-bit cost: no cost or bound may wrap.
[[noreturn]] void fail_weight_overflow();

// The message of a run whose standard output could not be written.
const char* const kOutputFailedMessage = "Cannot write to standard output. Exiting.";

// Held while the solution (or "FAIL") is written and while the run is torn down, so the
// signal path and the normal path never print at the same time or print twice.
std::mutex& solution_output_mutex();
