#include "util/logger.hh"

#include <iostream>

namespace Logger {

int32_t verbosity = 1;
std::ostream* errf = nullptr;
std::ofstream* logf = nullptr;

std::ostream& error_stream() { return errf ? *errf : std::cerr; }

}  // namespace Logger
