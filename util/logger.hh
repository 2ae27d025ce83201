// The process-wide logging settings: a verbosity, the stream that error reports go to and
// an owned log file. They live for the whole process; LogUtils sets them.
#pragma once

#include <cstdint>
#include <fstream>
#include <ostream>

namespace Logger {

extern int32_t verbosity;   // 1 at start
extern std::ostream* errf;  // null at start: reports go to standard error
extern std::ofstream* logf; // the open log file, owned; null when there is none

// Where error reports are written: errf, or standard error while it is null. Never
// standard output, which carries the solver's answer.
std::ostream& error_stream();

// From here on std::cerr and std::clog write standard error one whole line at a time:
// each thread gathers its own line and hands it to the descriptor in one write, so lines
// of two threads (the run log and the signal path's lines) never cut into each other. A
// line without its end goes out when its thread flushes the stream, or at exit. Call it
// before any thread but the main one exists, after std::ios_base::sync_with_stdio.
void write_whole_lines();

}  // namespace Logger
