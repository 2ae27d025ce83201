/*
 * Printing, flushing and the final check of standard output share one recursive lock, and end_run
 * holds it while it settles the exit code, so no other writer gets in between.
 */
#include "util/run_control.hh"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>

bool standard_output_failed() {
  std::lock_guard<std::recursive_mutex> hold(standard_output_lock());
  std::cout.flush();
  // fflush tells of this flush alone; ferror also remembers an earlier failed write.
  const bool stdio_failed = fflush(stdout) != 0 || ferror(stdout);
  return std::cout.fail() || stdio_failed;
}

namespace {
std::atomic<bool> signal_exit{false};
}

void begin_signal_exit() { signal_exit.store(true); }

bool signal_exit_begun() { return signal_exit.load(); }

void wait_for_signal_exit() {
  // pause returns after a handled signal, hence the loop.
  for (;;) pause();
}

void end_run(int code) {
  std::unique_lock<std::recursive_mutex> hold(standard_output_lock());
  // The check comes before the test of code because it also does the flushing: 0 becomes 1 on lost
  // output, while 2 stays 2.
  if (standard_output_failed() && code == 0) {
    std::cerr << kOutputFailedMessage << std::endl;
    code = 1;
  }
  std::cerr.flush();
  fflush(stderr);
#ifdef ZIZUZA2_FUZZING
  throw RunEnded{code};  // the lock is released on the way out: the next input may print
#else
  // Kept while exit flushes the streams and runs the exit handlers.
  hold.release();
  exit(code);
#endif
}

std::recursive_mutex& standard_output_lock() {
  static std::recursive_mutex m;
  return m;
}

void write_output(const std::string& text) {
  std::lock_guard<std::recursive_mutex> hold(standard_output_lock());
  std::cout << text;
  std::cout.flush();
}

void fail_weight_overflow() {
  std::cerr << "The weights of the criteria add up to more than a 64-bit cost holds. Exiting." << std::endl;
  end_run(1);
}
