/*
 * Keeps one constant table of modes and answers lookups on it by enum value or by name. A name
 * from the command line is turned into an EngineMode by a scan of the rows; from then on the enum
 * value is itself the index of the row, so row order and enum order have to agree. The reads mask
 * of a row decides which options survive filtering, and its function pointers refuse weights or
 * build the algorithm object. The table is never written after initialisation.
 */
#include "engines/modes.hh"

#include <cassert>

#include "engines/bmo_ext.hh"
#include "engines/engine_options.hh"
#include "engines/wms_binc.hh"
#include "engines/wms_msu1.hh"
#include "engines/wms_msu3.hh"
#include "engines/wms_pm2.hh"

namespace {

// A new ModeReads bit has to be added here as well, or the masks derived from this one lack it.
// Clearing kReadsCalcLb (4) from the full 63 leaves 59.
constexpr unsigned kReadsAll = kReadsTimeoutExact | kReadsApproximation | kReadsCalcLb | kReadsDeterm |
                               kReadsRelPolar | kReadsVerbosity;

// MSU1 and PM2 compute no separate lower bound: --calc-lb does not reach them.
constexpr unsigned kReadsAllButCalcLb = kReadsAll & ~kReadsCalcLb;

// Rodozo's own levels read the time limit and the verbosity; the approximation phase it
// falls back on (a core-guided driver making SAT calls over hard clauses) reads the
// approximation settings, --determ and --rel-polar.
constexpr unsigned kReadsRodozo = kReadsAllButCalcLb;

// sat4j reads its time limit; --determ orders the hard clauses of its files.
constexpr unsigned kReadsSat4j = kReadsTimeoutExact | kReadsDeterm | kReadsVerbosity;

// Rows in the order of EngineMode, which is the order of the usage text.
const ModeRow mode_rows[] = {
    {"binc", EngineMode::binc, ModeDriver::core_guided, kReadsAll, nullptr,
     [](const AlgorithmSetup& s) -> WMSAlgo* {
       return new WBinC(s.hard, s.soft, s.weights, s.ids, s.time_limit, s.calc_lb, false, s.deterministic,
                        s.rel_polar, s.verbose);
     }},
    {"bincb", EngineMode::bincb, ModeDriver::core_guided, kReadsAll, nullptr,
     [](const AlgorithmSetup& s) -> WMSAlgo* {
       // The true after calc_lb is all that sets this row's construction apart from that of binc.
       return new WBinC(s.hard, s.soft, s.weights, s.ids, s.time_limit, s.calc_lb, true, s.deterministic,
                        s.rel_polar, s.verbose);
     }},
    {"rodozo", EngineMode::rodozo, ModeDriver::rodozo, kReadsRodozo, nullptr, nullptr},
    {"msu1", EngineMode::msu1, ModeDriver::core_guided, kReadsAllButCalcLb, nullptr,
     [](const AlgorithmSetup& s) -> WMSAlgo* {
       return new WMSU1(s.hard, s.soft, s.weights, s.ids, s.time_limit, s.calc_lb, s.deterministic,
                        s.rel_polar, s.verbose);
     }},
    {"msu3", EngineMode::msu3, ModeDriver::core_guided, kReadsAll, nullptr,
     [](const AlgorithmSetup& s) -> WMSAlgo* {
       return new WMSU3(s.hard, s.soft, s.weights, s.ids, s.time_limit, s.calc_lb, s.deterministic,
                        s.rel_polar, s.verbose);
     }},
    {"pm2", EngineMode::pm2, ModeDriver::core_guided, kReadsAllButCalcLb, &WPM2::refuse_weighted,
     [](const AlgorithmSetup& s) -> WMSAlgo* {
       return new WPM2(s.hard, s.soft, s.weights, s.ids, s.time_limit, s.calc_lb, s.deterministic,
                       s.rel_polar, s.verbose);
     }},
    {"pm2l", EngineMode::pm2l, ModeDriver::core_guided, kReadsAllButCalcLb, &WPM2::refuse_weighted,
     [](const AlgorithmSetup& s) -> WMSAlgo* {
       // Same class as pm2; the extra trailing true selects this variant.
       return new WPM2(s.hard, s.soft, s.weights, s.ids, s.time_limit, s.calc_lb, s.deterministic,
                       s.rel_polar, s.verbose, true);
     }},
    {"sat4j", EngineMode::sat4j, ModeDriver::sat4j, kReadsSat4j, nullptr, nullptr},
};

constexpr std::size_t kModeCount = sizeof(mode_rows) / sizeof(mode_rows[0]);
// Holds only while sat4j is the last enumerator: its value 7 plus 1 gives the 8 rows. Two swapped
// rows still pass here; the assert in mode_row compares the row's own mode for that.
static_assert(kModeCount == static_cast<std::size_t>(EngineMode::sat4j) + 1, "one row per mode");

}  // namespace

const ModeRow& mode_row(EngineMode mode) {
  const std::size_t i = static_cast<std::size_t>(mode);
  assert(i < kModeCount && mode_rows[i].mode == mode && "rows in the order of EngineMode");
  return mode_rows[i];
}

// The match is exact and case-sensitive. On false, mode is left as the caller set it.
bool parse_engine_mode(const std::string& name, EngineMode& mode) {
  for (const ModeRow& row : mode_rows)
    if (name == row.name) {
      mode = row.mode;
      return true;
    }
  return false;
}

const char* engine_mode_name(EngineMode mode) { return mode_row(mode).name; }

const std::string& engine_mode_list() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::string list = [] {
    std::string text;
    for (const ModeRow& row : mode_rows) {
      if (!text.empty()) text += ", ";
      text += row.name;
    }
    return text;
  }();
  return list;
}

// Starts from a full copy and resets only what the mask excludes, so mode and any field not tested
// below pass through unchanged. For sat4j the mask is 1 + 8 + 32 = 41: the approximation settings,
// calc_lb and rel_polar go back to their defaults.
EngineOptions options_read_by(const EngineOptions& options) {
  const unsigned reads = mode_row(options.mode).reads;
  // Taking defaults from a fresh object avoids repeating their values here.
  const EngineOptions defaults;
  EngineOptions e = options;
  if (!(reads & kReadsTimeoutExact)) e.timeout_exact = defaults.timeout_exact;
  if (!(reads & kReadsApproximation)) {
    e.approx_levels = defaults.approx_levels;
    e.approx_args = defaults.approx_args;
    e.timeout_approx = defaults.timeout_approx;
    e.use_pellix_lib = defaults.use_pellix_lib;
  }
  if (!(reads & kReadsCalcLb)) e.calc_lb = defaults.calc_lb;
  if (!(reads & kReadsDeterm)) e.deterministic = defaults.deterministic;
  if (!(reads & kReadsRelPolar)) e.rel_polar = defaults.rel_polar;
  if (!(reads & kReadsVerbosity)) e.verbosity = defaults.verbosity;
  return e;
}
