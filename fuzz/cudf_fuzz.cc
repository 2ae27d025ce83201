// libFuzzer target over the scanner and the grammar. Every way a run ends on bad input
// (scanner error, lexeme too long) throws RunEnded in this build and is caught here; a
// syntax error simply returns from read_document. The recording parser takes every callback,
// so documents that reach the end of the request section are handed over whole.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "frontend/parser.hh"
#include "tests/frontend/recording_parser.hh"
#include "util/run_control.hh"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  RecordingParser recorder;
  // The properties of the built-in criteria, so the size and attribute paths are reached;
  // a small block size, so lexemes straddle the ends of the blocks.
  const PropertyNames properties{{"installedsize"}, {"source", "sourceversion"}};
  try {
    read_document(in, properties, recorder, 7);
  } catch (const RunEnded&) {
  }
  return 0;
}
