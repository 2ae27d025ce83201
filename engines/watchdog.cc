#include "engines/watchdog.hh"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <system_error>

#include "engines/wms_base.hh"
#include "util/run_control.hh"

Watchdog::Watchdog() {
  try {
    thread = std::thread(&Watchdog::run, this);
  } catch (const std::system_error&) {
    std::cerr << "Failed to start the time-limit thread. Exiting." << std::endl;
    end_run(1);
  }
}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  wake.notify_one();
  thread.join();
}

void Watchdog::arm(Minisat::Solver* solver, double at) {
  solver->clearInterrupt();
  {
    std::lock_guard<std::mutex> lock(mutex);
    armed = solver;
    deadline = at;
  }
  wake.notify_one();
}

void Watchdog::disarm() {
  std::lock_guard<std::mutex> lock(mutex);
  armed = nullptr;
}

// The solving thread is the only busy one, so the process CPU time grows at most as fast
// as the wall clock: sleeping for the CPU time still left never sleeps past the deadline.
// The solver is touched only under the mutex, which disarm takes before the caller may
// delete it.
void Watchdog::run() {
  std::unique_lock<std::mutex> lock(mutex);
  while (!stopping) {
    if (armed == nullptr) {
      wake.wait(lock);
      continue;
    }
    double left = deadline - cpu_seconds();
    if (left <= 0.0) {
      armed->interrupt();
      armed = nullptr;
      continue;
    }
    wake.wait_for(lock, std::chrono::duration<double>(std::min(left, 1.0)));
  }
}
