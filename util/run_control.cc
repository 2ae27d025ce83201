#include "util/run_control.hh"

#include <cstdio>
#include <cstdlib>
#include <iostream>

void end_run(int code) {
  std::cout.flush();
  std::cerr.flush();
  fflush(stdout);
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
