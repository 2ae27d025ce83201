/*
 * Translates engine modes to names and back by scanning one table, so a mode without a row there
 * can be neither parsed nor named.
 */
#include "engines/engine_options.hh"

#include <cassert>

namespace {

struct ModeName {
  EngineMode mode;
  const char* name;
};

const ModeName mode_names[] = {
    {EngineMode::msu1, "msu1"}, {EngineMode::msu3, "msu3"},     {EngineMode::pm2, "pm2"},
    {EngineMode::pm2l, "pm2l"}, {EngineMode::binc, "binc"},     {EngineMode::bincb, "bincb"},
    {EngineMode::rodozo, "rodozo"}, {EngineMode::sat4j, "sat4j"},
};

}  // namespace

bool parse_engine_mode(const std::string& name, EngineMode& mode) {
  for (const ModeName& m : mode_names)
    if (name == m.name) {
      mode = m.mode;
      return true;
    }
  // An unknown name leaves the caller's mode untouched; matching is exact and case-sensitive.
  return false;
}

const char* engine_mode_name(EngineMode mode) {
  for (const ModeName& m : mode_names)
    if (m.mode == mode) return m.name;
  assert(false && "every mode has a name");
  // Reached only under NDEBUG, for a mode without a row.
  return "";
}
