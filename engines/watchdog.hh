// The time limit of the exact phase: one thread per algorithm object that interrupts the
// SAT call in progress once the process has used its CPU budget. SAT calls arm it and
// disarm it; none of them starts a thread.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include <minisat/core/Solver.h>

class Watchdog {
public:
  // Starts the thread; ends the run with a message when it cannot be started.
  Watchdog();
  ~Watchdog();

  // Until disarm, solver is interrupted as soon as the process CPU time reaches deadline
  // (seconds, as cpu_seconds counts them). Clears an interrupt left from an earlier call.
  void arm(Minisat::Solver* solver, double deadline);
  void disarm();

  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

private:
  void run();

  std::mutex mutex;
  std::condition_variable wake;
  Minisat::Solver* armed = nullptr;
  double deadline = 0.0;
  bool stopping = false;
  std::thread thread;
};
