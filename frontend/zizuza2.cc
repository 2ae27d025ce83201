// The program: options and criteria, read the document, encode, solve, print.
//
// Signals: SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGXCPU and SIGABRT are blocked from the
// program's first step of its own on (a preinit_array entry, which the loader runs before
// any static object of a library or of the program is built) and so in every thread (the
// engines' workers inherit the mask), and taken by one thread in sigwait, which prints
// what the back end holds and ends the run with 0. A signal that arrives while the
// program starts stays pending until that thread takes it. SIGPIPE is ignored: a write to a closed pipe fails
// like any other failed write, and a run whose standard output could not be written ends
// with 1.
// Internal failures (an uncaught exception, abort() in any thread) go through the
// terminate handler and a SIGABRT handler instead: their own message, the held solution
// or "FAIL", and exit code 1.
// Standard output has one owner, standard_output_lock() (util/run_control.hh): every
// line, the solution block and every flush are written under it. The signal path takes
// it before it prints and main's teardown before it ends, each keeping it until the
// process is gone: the block is printed once and whole, and nothing follows it.
// Standard error is written a whole line at a time (Logger::write_whole_lines): the run
// log of the main thread and the signal path's lines never cut into each other.
#include <signal.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <minisat/mtl/XAlloc.h>

#include "encoder/encoder.hh"
#include "frontend/converter_mem.hh"
#include "frontend/criteria.hh"
#include "frontend/options.hh"
#include "frontend/parser.hh"
#include "engines/bmo_wrap.hh"
#include "engines/engine_options.hh"
#include "rodozo/rodozo_wrap.hh"
#include "util/logger.hh"
#include "util/tool_run.hh"
#include "util/run_control.hh"
#include "wrapper/id_manager.hh"
#include "wrapper/solver_wrapper.hh"

namespace {

// Whether the run frees what it holds before it ends (the sanitizer builds).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFreeAtEnd = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
constexpr bool kFreeAtEnd = true;
#else
constexpr bool kFreeAtEnd = false;
#endif
#else
constexpr bool kFreeAtEnd = false;
#endif

// The encoder once it exists; the signal thread prints what its back end holds.
std::atomic<Encoder*> running_encoder{nullptr};
// Mode rodozo's back end, which says which levels a held model leaves unproven.
std::atomic<const RodozoWrapper*> running_rodozo{nullptr};

double user_cpu_time() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec) / 1000000.0;
}

// The caller holds standard_output_lock().
void flush_all() {
  std::cout.flush();
  std::cerr.flush();
  fflush(stdout);
  fflush(stderr);
}

sigset_t handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGABRT);
  sigaddset(&set, SIGUSR1);
  // A CPU-time limit (ulimit -t) warns with SIGXCPU before it kills: time to print.
  sigaddset(&set, SIGXCPU);
  return set;
}

// Runs before the dynamic initialisation of every object of the program and of the
// libraries (the loader calls the executable's preinit_array first): a handled signal
// that arrives while the program starts stays pending, where its default action would
// end the process without a word. Only calls that need no initialisation of their own.
void block_handled_signals_at_start(int, char**, char**) {
  sigset_t set = handled_signals();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

__attribute__((section(".preinit_array"), used)) void (*block_signals_entry)(int, char**, char**) =
    block_handled_signals_at_start;

// The answer held at this moment, under standard_output_lock() (the caller holds it):
// the solution block, or the FAIL lines, once per run. Before the encoder exists no
// solution can be held; a model that leaves levels unproven comes after the lines that
// say so, as the time limit's end prints them.
void print_held_answer(Encoder::Ending ending) {
  Encoder* e = running_encoder.load();
  if (e == nullptr) {
    // A failure this early (no thread or memory for the run) claims nothing either.
    if (ending == Encoder::Ending::FAILED) {
      std::cout << "FAIL\n";
      return;
    }
    if (ending != Encoder::Ending::INTERRUPTED) return;
    std::cerr << "no solution\n";
    std::cout << "FAIL\ninterrupted before a solution was found\n";
    return;
  }
  if (e->solution_printed) return;
  if (const RodozoWrapper* r = running_rodozo.load()) r->write_unproven_levels(std::cout);
  e->print_solution(ending);
}

}  // namespace

// A signal sent from outside, taken by the signal thread.
void SIG_handler(int signal_number) {
  begin_signal_exit();
  std::cerr << "# received external signal " << signal_number << "(" << user_cpu_time() << ")"
            << std::endl;
  // Held until the process is gone: a line the main thread is writing ends first, then
  // nothing more prints (no status line after the block) and main does not tear down.
  standard_output_lock().lock();
  print_held_answer(Encoder::Ending::INTERRUPTED);
  const bool output_failed = standard_output_failed();
  if (output_failed) std::cerr << kOutputFailedMessage << std::endl;
  std::cerr << "Terminating ..." << std::endl;
  flush_all();
  // _exit skips the atexit cleanup: stop a running external tool and drop its files here.
  remove_tool_temp_files();
  // The main thread may be anywhere: leave without running static destructors under it.
  _exit(output_failed ? 1 : 0);
}

namespace {

std::atomic<bool> failing{false};

// What went wrong, without allocating (the failure may be a lack of memory): the
// exception being handled, if any, decides.
const char* failure_text(bool& out_of_memory) {
  out_of_memory = false;
  std::exception_ptr current = std::current_exception();
  if (!current) return nullptr;
  try {
    std::rethrow_exception(current);
  } catch (const std::bad_alloc&) {
    out_of_memory = true;
  } catch (const Minisat::OutOfMemoryException&) {
    out_of_memory = true;
  } catch (const std::exception& e) {
    return e.what();  // the exception stays alive in `current` until the process ends
  } catch (...) {
  }
  return nullptr;
}

// An internal failure: its own message, the held solution (or "FAIL", which claims
// nothing about the problem) when the lock is free, and exit code 1.
[[noreturn]] void internal_failure() {
  if (failing.exchange(true)) {  // failed again while reporting
    remove_tool_temp_files();
    _exit(1);
  }
  bool out_of_memory = false;
  const char* text = failure_text(out_of_memory);
  if (out_of_memory) std::cerr << "Out of memory. Exiting." << std::endl;
  else if (text) std::cerr << "Internal error: " << text << ". Exiting." << std::endl;
  else std::cerr << "Internal error. Exiting." << std::endl;
  // Standard output only when the lock is free (or this thread's own): another holder may
  // be stopped in the middle of a line. Kept until the process is gone.
  if (standard_output_lock().try_lock()) {
    print_held_answer(Encoder::Ending::FAILED);
    flush_all();
  } else {
    std::cerr.flush();
    fflush(stderr);
  }
  remove_tool_temp_files();
  _exit(1);
}

void on_abort(int) { internal_failure(); }

void wait_for_signals() {
  sigset_t set = handled_signals();
  for (;;) {
    int signal_number = 0;
    if (sigwait(&set, &signal_number) == 0) SIG_handler(signal_number);
  }
}

// Every exit, the error paths' included, first stops a late signal from printing.
void close_output() { standard_output_lock().try_lock(); }

// A standard descriptor that is closed would be taken by the next file opened (the
// solution would then go into a tool's temporary file): each gets /dev/null, opened for
// reading only, so that writes to it fail and are reported like any failed write.
void occupy_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    int opened = open("/dev/null", O_RDONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

void install_signal_handling() {
  signal(SIGPIPE, SIG_IGN);
  standard_output_lock();  // constructed before the exit handler is registered
  std::atexit(close_output);
  std::set_terminate(internal_failure);
  // abort() unblocks SIGABRT and raises it in its own thread, where this handler runs.
  struct sigaction action = {};
  action.sa_handler = on_abort;
  sigemptyset(&action.sa_mask);
  sigaction(SIGABRT, &action, nullptr);
  sigset_t set = handled_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread(wait_for_signals).detach();
}

}  // namespace

void show_info(const std::string& prefix) {
  write_output(prefix + "ZidovoRaz (Hybrid Package Upgradability solver)\n\n");
}

// The engines' own settings, taken from the command line once the mode is known: those
// the mode reads.
EngineOptions engine_options(const Options& options, EngineMode mode) {
  EngineOptions e;
  e.mode = mode;
  e.approx_levels = options.approx_levels;
  e.approx_args = options.approx_args;
  e.timeout_approx = options.timeout_approx;
  e.timeout_exact = options.timeout_exact;
  e.use_pellix_lib = options.use_pellix_lib;
  e.calc_lb = options.calc_lb;
  e.deterministic = options.determ_count != 0;
  e.rel_polar = options.rel_polar;
  e.verbosity = options.verb_count;
  return options_read_by(e);
}

SolverWrapper<void*>* make_solver(const EngineOptions& options, IDManager& ids) {
  if (mode_row(options.mode).driver == ModeDriver::rodozo) {
    RodozoWrapper* rodozo = new RodozoWrapper(ids, options);
    running_rodozo.store(rodozo);
    return rodozo;
  }
  return new BMOWrapper(ids, options);
}

int main(int argc, char** argv) {
  // The scanner turns off the synchronisation of the standard streams with stdio, which
  // rebuilds their buffers: done here, before the signal thread can write through them,
  // the scanner's own call changes nothing.
  std::ios_base::sync_with_stdio(false);
  // Untied, a diagnostic on the main thread never flushes cout while the signal thread is
  // writing the solution through it.
  std::cerr.tie(nullptr);
  Logger::write_whole_lines();
  occupy_closed_standard_descriptors();
  install_signal_handling();

  Options options;
  if (!options.parse(argc, argv)) {
    std::cerr << "Error parsing options. Exiting." << std::endl;
    options.print(std::cerr, argv[0]);
    end_run(1);
  }
  EngineMode mode = kDefaultMode;
  if (!parse_engine_mode(options.mode_name, mode)) {
    std::cerr << "Unknown mode '" << options.mode_name << "'. Available values: " << engine_mode_list()
              << ". Exiting." << std::endl;
    end_run(1);
  }
  if (options.show_help) {
    std::lock_guard<std::recursive_mutex> hold(standard_output_lock());
    show_info("");
    options.print(std::cout, argv[0]);
    end_run(0);
  }
  show_info("c ");

  IDManager ids;
  SolverWrapper<void*>* solver = make_solver(engine_options(options, mode), ids);
  // Lives until the process ends: the signal thread may reach it at any moment.
  Encoder& encoder = *new Encoder(*solver, ids);
  running_encoder.store(&encoder);

  std::istream* input = &std::cin;
  if (!options.input_files.empty() && options.input_files[0] != "-") {
    const char* path = options.input_files[0].c_str();
    struct stat st;
    std::ifstream* file = new std::ifstream(path, std::ios::in | std::ios::binary);
    // A directory opens on Linux but reads nothing; it is no input file either.
    if (!file->is_open() || stat(path, &st) != 0 || S_ISDIR(st.st_mode)) {
      std::cerr << "Failed to read the input file. Exiting." << std::endl;
      end_run(1);
    }
    input = file;
  }

  encoder.edges_enabled = 1;
  encoder.interval_threshold = 3;
  encoder.not_removed_enabled = true;

  std::vector<Objective> criteria;
  PropertyNames properties;
  if (!build_criteria(options.criterion_text, criteria, properties)) {
    std::cerr << "Failed to parse the user defined criteria '" << options.criterion_text
              << "'. Exiting." << std::endl;
    end_run(1);
  }
  encoder.set_lexicographic(criteria, properties);
  {
    std::ostringstream line;
    line << "# crit: ";
    print(encoder.get_lexicographic(), properties, line) << '\n';
    write_output(line.str());
  }
  encoder.output_stream = &std::cout;

  // The stanzas reach the encoder as they are read; a malformed document has been
  // reported (standard output) when read_document returns false, and nothing is solved.
  ConverterMem& builder = *new ConverterMem(encoder, properties);
  if (!read_document(*input, properties, builder)) end_run(1);

  encoder.encode();
  encoder.solution();

  // Held to the end: a late signal finds the solution printed or the process gone.
  standard_output_lock().lock();
  // The answer is out. Freeing the back end's clauses one by one would take a good share
  // of a large run; the end of the process returns them at once. Sanitizer builds free
  // them, so that their leak checks still account for every allocation of the run.
  if (kFreeAtEnd) delete solver;
  end_run(0);
}
