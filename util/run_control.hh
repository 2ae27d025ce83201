// How a run ends, and the one owner of standard output.
//
// Every place that ends the run on bad input or a failure calls end_run(code) after
// writing its message. In the fuzzing build (ZIZUZA2_FUZZING defined) end_run throws
// RunEnded instead, so a fuzz target can treat every error path as a normal return.
#pragma once

#include <mutex>
#include <string>

struct RunEnded {
  int code;
};

// Flushes both standard streams (stdio and iostreams) and ends the process with `code`;
// a run that would end with 0 but could not write all of its standard output ends with
// 1 and says so. Takes standard_output_lock() and keeps it to the end, so a late signal
// prints nothing more (it waits while a signal path that holds the lock ends the run).
[[noreturn]] void end_run(int code);

// The signal path calls begin_signal_exit() before it prints, and stops a running tool
// after that: a thread that then finds the tool gone must not report a failure of the
// tool and end the run; it waits in wait_for_signal_exit() for the signal path to end
// the process. (Such threads never hold standard_output_lock().)
void begin_signal_exit();
bool signal_exit_begun();
[[noreturn]] void wait_for_signal_exit();

// Flushes standard output (iostream and stdio), under its lock, and tells whether any
// write to it has failed (a full disk, a closed pipe, a closed descriptor).
bool standard_output_failed();

// Ends the run (code 1) when the weights of the soft clauses, or the sizes a criterion
// adds up, do not fit in a 64-bit cost: no cost or bound may wrap.
[[noreturn]] void fail_weight_overflow();

// The message of a run whose standard output could not be written.
const char* const kOutputFailedMessage = "Cannot write to standard output. Exiting.";

// Standard output has one owner: this lock. Any thread may print (the main thread its
// status and progress lines, the signal thread or a failing thread the solution), and
// std::cout, not synchronised with stdio, is one unguarded buffer: two writers at once
// duplicate, cut or lose bytes. So every write to standard output and every flush of it
// happens under this lock, a whole line (or the whole solution block) at a time. The
// signal path and the end of the run take it and keep it until the process is gone, so
// nothing is printed after the solution block; recursive, because they go on through
// functions that take it themselves.
std::recursive_mutex& standard_output_lock();

// Writes text (normally whole lines) to standard output under the lock and flushes it.
void write_output(const std::string& text);
