// The modes --mode names, one row each: which driver runs the mode, whether its algorithm
// takes weighted levels, which options reach it, and how the core-guided driver builds its
// algorithm object for one level. The option check, the usage text, the "Unknown mode"
// message and the construction of the back end, the driver and the algorithm all read
// this table: adding a mode is one row, one enum value and the algorithm's own files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wrapper/literals.hh"

// In the order of the table (and of the usage text).
enum class EngineMode { binc, bincb, rodozo, msu1, msu3, pm2, pm2l, sat4j };

// The mode --mode leaves alone.
constexpr EngineMode kDefaultMode = EngineMode::msu1;

// Which level driver runs a mode.
enum class ModeDriver {
  core_guided,  // BMOExt: one core-guided algorithm object per level, then approximation
  sat4j,        // BMOSat4j: sat4j run through java, one OPB file per level
  rodozo,       // RodozoLex behind its own back end, RodozoWrapper
};

// The options a mode reads, as bits; an option a mode does not read keeps its default.
enum ModeReads : unsigned {
  kReadsTimeoutExact = 1u << 0,   // --timeout-exact
  kReadsApproximation = 1u << 1,  // --approx, --approx-args, --timeout-approx, --use-pellix-lib
  kReadsCalcLb = 1u << 2,         // --calc-lb
  kReadsDeterm = 1u << 3,         // --determ
  kReadsRelPolar = 1u << 4,       // --rel-polar
  kReadsVerbosity = 1u << 5,      // --verb
};

class WMSAlgo;
struct AlgorithmSetup;  // engines/bmo_ext.hh
struct EngineOptions;

struct ModeRow {
  const char* name;  // as --mode takes it
  EngineMode mode;
  ModeDriver driver;
  unsigned reads;  // ModeReads bits
  // Null when the mode takes weighted levels; else ends the run, with the algorithm's own
  // message, when these weights of a level are not all 1.
  void (*refuse_weighted)(const std::vector<LINT>& weights);
  // The level's algorithm object (core-guided modes only; null for the others).
  WMSAlgo* (*make_algorithm)(const AlgorithmSetup& setup);
};

// The row of a mode.
const ModeRow& mode_row(EngineMode mode);

// The mode a --mode value names; false for any other text.
bool parse_engine_mode(const std::string& name, EngineMode& mode);
// The mode's name as --mode takes it.
const char* engine_mode_name(EngineMode mode);
// Every name, in the order of the table, separated by ", ".
const std::string& engine_mode_list();

// The options as the mode reads them: every option it does not read at its default.
EngineOptions options_read_by(const EngineOptions& options);
