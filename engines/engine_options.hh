// What the engines are told by the command line: the mode, parsed once (engines/modes.hh),
// and the settings of the exact and approximation phases. The program fills it from its
// own options; the engines never see the command line.
#pragma once

#include <cstdint>
#include <string>

#include "engines/modes.hh"

struct EngineOptions {
  EngineMode mode = kDefaultMode;
  // The last approx_levels levels are left to the approximation phase; a negative count
  // means every level.
  int32_t approx_levels = 0;
  std::string approx_args;      // extra arguments of pellix2, split at blanks
  int32_t timeout_approx = 5;   // wall-clock seconds of the approximation phase
  float timeout_exact = 0.0f;   // CPU seconds of the exact phase (wall clock for sat4j); 0 none
  bool use_pellix_lib = false;  // skip the approximation phase
  bool calc_lb = false;         // disjoint cores first (msu3, binc, bincb)
  bool deterministic = false;   // --determ; every run keeps the creation order anyway
  bool rel_polar = false;       // relaxation variables tried false first
  int32_t verbosity = 0;        // 0 quiet; more prints the algorithms' progress lines
};
