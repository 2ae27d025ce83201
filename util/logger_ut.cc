/*
 * Writes the settings straight into the Logger and XRT globals, with no lock; the log file alone
 * is owned here, so opening one first runs log_cleanup.
 */
#include "util/logger_ut.hh"

#include <cerrno>
#include <cstring>

#include "util/logger.hh"
#include "util/runtime_msgs.hh"

namespace LogUtils {

void set_log_verbosity(int verbosity) { Logger::verbosity = verbosity; }

int get_log_verbosity() { return Logger::verbosity; }

void set_error_stream(std::ostream* stream) { Logger::errf = stream; }

bool set_log_fname(const char* path) {
  // The earlier file would otherwise stay open, and its buffered lines unwritten, until
  // the process ends.
  log_cleanup();
  auto* file = new std::ofstream(path, std::ios::out | std::ios::trunc);
  if (!file->is_open()) {
    // Saved at once, since deleting the stream or printing could change errno before strerror
    // reads it.
    const int error = errno;
    delete file;
    Logger::error_stream() << "Failed to open the log file " << path << ": " << std::strerror(error)
                           << std::endl;
    return false;
  }
  Logger::logf = file;
  return true;
}

void log_cleanup() {
  if (!Logger::logf) return;
  Logger::logf->flush();
  delete Logger::logf;
  // Back to null, so a second call returns early instead of deleting the stream twice.
  Logger::logf = nullptr;
}

void set_tool_log_names(const std::string& tname, const std::string& stname) {
  XRT::set_tname(tname);
  XRT::set_stname(stname);
}

}  // namespace LogUtils
