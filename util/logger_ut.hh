// Setters of the logging settings (Logger) and of the tool's run names (XRT).
#pragma once

#include <ostream>
#include <string>

namespace LogUtils {

void set_log_verbosity(int verbosity);
int get_log_verbosity();
void set_error_stream(std::ostream* stream);

// Opens path for writing (truncated) as the log file. An earlier log file is flushed and
// closed first. A file that cannot be opened is reported on the error stream and leaves
// no log file; the result says whether the open succeeded.
bool set_log_fname(const char* path);

// Flushes and closes the log file, if any.
void log_cleanup();

void set_tool_log_names(const std::string& tname, const std::string& stname);

}  // namespace LogUtils
