/*
 * Turns argv into the fields of Options and prints the usage text. getopt_long maps the short and
 * long spelling of an option to one code, and the switch in parse stores its value, numbers
 * passing through read_int or read_seconds first. An option that is not given keeps the default of
 * its member initialiser. The first bad option ends the scan, but input_files is still filled
 * afterwards.
 */
#include "frontend/options.hh"

#include <getopt.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Codes of the options that have no short form.
enum LongOnly {
  // Values above 255 lie outside the range of a character, so none can collide with a short
  // option's letter in the switch.
  OPT_APPROX_ARGS = 257,
  OPT_CALC_LB = 258,
  OPT_LEAVE_TEMP = 262,
  OPT_MAPPING_FILE = 263,
  OPT_REL_POLAR = 265,
  OPT_TEMP_DIR = 266,
  OPT_TIMEOUT_APPROX = 267,
  OPT_TIMEOUT_EXACT = 268,
  OPT_USE_PELLIX_LIB = 269,
};

// An entry with a short form returns that letter, so one case serves both spellings. getopt_long
// also accepts unambiguous prefixes: --crit means --criterion, while --timeout fits two entries
// and is refused. The zero entry ends the table and must stay last.
const struct option long_options[] = {
    {"approx", required_argument, nullptr, 'a'},
    {"approx-args", required_argument, nullptr, OPT_APPROX_ARGS},
    {"calc-lb", no_argument, nullptr, OPT_CALC_LB},
    {"criterion", required_argument, nullptr, 'c'},
    {"determ", no_argument, nullptr, 'd'},
    {"help", no_argument, nullptr, 'h'},
    {"leave-temp", no_argument, nullptr, OPT_LEAVE_TEMP},
    {"mapping-file", required_argument, nullptr, OPT_MAPPING_FILE},
    {"mode", required_argument, nullptr, 'm'},
    {"rel-polar", no_argument, nullptr, OPT_REL_POLAR},
    {"temp-dir", required_argument, nullptr, OPT_TEMP_DIR},
    {"timeout-approx", required_argument, nullptr, OPT_TIMEOUT_APPROX},
    {"timeout-exact", required_argument, nullptr, OPT_TIMEOUT_EXACT},
    {"use-pellix-lib", no_argument, nullptr, OPT_USE_PELLIX_LIB},
    {"verb", no_argument, nullptr, 'v'},
    {nullptr, 0, nullptr, 0},
};

// The pointers refer to string literals; second is a std::string because the line for --mode is
// put together at run time.
struct UsageLine {
  const char* syntax;
  const char* description;
  std::string second{};  // empty when the option has one line
};

// Built on first use: the modes' line comes from the mode table.
const std::vector<UsageLine>& usage_lines() {
  static const std::vector<UsageLine> lines = {
      {"-a, --approx=<int>", "Number of optimization criteria to approximate",
       "Available values: [0 .. number of optimization criteria] (default = 0)"},
      {"--approx-args=<string>", "Arguments of the approximation tool"},
      {"--calc-lb", "Calculate lower bounds while running MaxSAT algorithms"},
      {"-c, --criterion=<string>", "Criterion used for optimization",
       "Available values: any user-defined criterion, dist-upgrade, embedded, paranoid, "
       "paranoid-size, slowlink, trendy-size, upgrade (default = paranoid)"},
      {"-d, --determ", "Sort clauses for producing more predictable results"},
      {"-h, --help", "Show this message"},
      {"--leave-temp", "Do not delete temporary files"},
      {"--mapping-file=<string>", "The mapping file path"},
      {"-m, --mode=<string>", "MaxSAT algorithm to use",
       "Available values: " + engine_mode_list() + " (default = " + engine_mode_name(kDefaultMode) + ")"},
      {"--rel-polar", "Set default relaxation vars' polarity to false while preprocessing"},
      {"--temp-dir=<string>", "Where temporary files should be placed", "Default value: /tmp"},
      {"--timeout-approx=<int>", "Timeout used to limit the approximation phase",
       "Available values: [0 .. MAX_INT] (default = 5)"},
      {"--timeout-exact=<float>", "Timeout used to limit the phase of exact solving",
       "Available values: [0 .. MAX_FLOAT] (default = 0.0)"},
      {"--use-pellix-lib", "Use pellix as a library instead of calling it externally"},
      {"-v, --verb", "Set level of verbosity"},
  };
  return lines;
}

// Descriptions start in column 37: 8 blanks and the syntax padded to 28 columns.
const size_t kIndent = 8;
const size_t kDescriptionColumn = 36;

// A whole decimal integer of 32 bits, nothing before or after it.
bool read_int(const char* text, int32_t& value) {
  // For an empty text strtoll gives 0 and leaves end at the terminator, which the test below would
  // accept.
  if (*text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  long long v = strtoll(text, &end, 10);
  // 12x fails because end stops at the x, 2147483648 because it fits long long but not 32 bits,
  // and a still longer number through errno. On failure value is left untouched.
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// A finite number of seconds, 0 or more, that a 32-bit float holds.
bool read_seconds(const char* text, float& value) {
  if (*text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  double v = strtod(text, &end);
  // strtod accepts inf and nan, hence the finiteness test. 1e39 is a valid double but exceeds
  // FLT_MAX, so it is refused before the cast.
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0 || v > FLT_MAX) return false;
  value = static_cast<float>(v);
  return true;
}

bool bad_value(const char* program, const char* option, const char* text) {
  std::cerr << program << ": invalid value '" << text << "' for option '--" << option << "'" << std::endl;
  return false;
}

}  // namespace

bool Options::parse(int argc, char** argv) {
  optind = 0;  // full re-initialisation of getopt, so parse can run more than once
  bool ok = true;
  for (;;) {
    // A colon marks a letter that takes an argument. As the string does not start with one, a
    // missing argument also gives '?' and getopt_long's own message.
    int code = getopt_long(argc, argv, "a:c:dhm:v", long_options, nullptr);
    if (code == -1) break;
    if (code == '?' || code == ':') {
      ok = false;
      break;
    }
    switch (code) {
      case 'a':
        if (!read_int(optarg, approx_levels)) ok = bad_value(argv[0], "approx", optarg);
        break;
      case OPT_APPROX_ARGS: approx_args = optarg; break;
      case OPT_CALC_LB: calc_lb = true; break;
      case 'c': criterion_text = optarg; break;
      case 'd': ++determ_count; break;
      case 'h': show_help = true; break;
      case OPT_LEAVE_TEMP: leave_temp = true; break;
      case OPT_MAPPING_FILE: mapping_file = optarg; break;
      case 'm': mode_name = optarg; break;
      case OPT_REL_POLAR: rel_polar = true; break;
      case OPT_TEMP_DIR: temp_dir = optarg; break;
      case OPT_TIMEOUT_APPROX:
        if (!read_int(optarg, timeout_approx) || timeout_approx < 0)
          ok = bad_value(argv[0], "timeout-approx", optarg);
        break;
      case OPT_TIMEOUT_EXACT:
        if (!read_seconds(optarg, timeout_exact)) ok = bad_value(argv[0], "timeout-exact", optarg);
        break;
      case OPT_USE_PELLIX_LIB: use_pellix_lib = true; break;
      case 'v': ++verb_count; break;
      default: break;
    }
    // A break inside the switch leaves only the switch; this one ends the loop at the first bad
    // value.
    if (!ok) break;
  }
  // By default getopt_long moves non-options behind the options while scanning, so once it returns
  // -1 they start at optind, in their given order.
  for (int i = optind; i < argc; ++i) input_files.push_back(argv[i]);
  if (ok && input_files.size() > 1) {
    std::cerr << argv[0] << ": more than one input file" << std::endl;
    ok = false;
  }
  return ok;
}

std::ostream& Options::print(std::ostream& out, const char* program_name) const {
  out << "Usage: " << program_name << " [options] file" << std::endl;
  out << "Options:" << std::endl;
  for (const UsageLine& u : usage_lines()) {
    std::string line(kIndent, ' ');
    line += u.syntax;
    // "-d, --determ" makes 8 + 12 = 20 characters, so 16 blanks follow. Without the test, resize
    // would cut a longer syntax short.
    if (line.size() < kDescriptionColumn) line.resize(kDescriptionColumn, ' ');
    out << line << u.description << std::endl;
    if (!u.second.empty()) out << std::string(kDescriptionColumn, ' ') << u.second << std::endl;
  }
  return out;
}
