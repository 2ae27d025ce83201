#include "util/run_control.hh"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>

bool standard_output_failed() {
  std::cout.flush();
  const bool stdio_failed = fflush(stdout) != 0 || ferror(stdout);
  return std::cout.fail() || stdio_failed;
}

namespace {
std::atomic<bool> signal_exit{false};
}

void begin_signal_exit() { signal_exit.store(true); }

bool signal_exit_begun() { return signal_exit.load(); }

void wait_for_signal_exit() {
  for (;;) pause();
}

void end_run(int code) {
  if (standard_output_failed() && code == 0) {
    std::cerr << kOutputFailedMessage << std::endl;
    code = 1;
  }
  std::cerr.flush();
  fflush(stderr);
#ifdef ZIZUZA2_FUZZING
  throw RunEnded{code};
#else
  exit(code);
#endif
}

std::mutex& solution_output_mutex() {
  static std::mutex m;
  return m;
}

void fail_weight_overflow() {
  std::cerr << "The weights of the criteria add up to more than a 64-bit cost holds. Exiting." << std::endl;
  end_run(1);
}
