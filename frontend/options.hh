// The parsed command line. main owns one Options for the whole run and hands the engines
// their own settings taken from it; --mode is checked and parsed there.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engines/modes.hh"

struct Options {
  std::vector<std::string> input_files;     // positional arguments, in order
  int32_t approx_levels = 0;                // --approx, -a
  std::string approx_args;                  // --approx-args
  bool calc_lb = false;                     // --calc-lb
  std::string criterion_text = "paranoid";  // --criterion, -c
  int32_t determ_count = 0;                 // one more per --determ, -d
  bool show_help = false;                   // --help, -h
  bool leave_temp = false;                  // --leave-temp (stored only)
  std::string mapping_file;                 // --mapping-file (stored only)
  std::string mode_name = engine_mode_name(kDefaultMode);  // --mode, -m
  bool rel_polar = false;                   // --rel-polar
  std::string temp_dir = "/tmp";            // --temp-dir (stored only)
  int32_t timeout_approx = 5;               // --timeout-approx
  float timeout_exact = 0.0f;               // --timeout-exact
  bool use_pellix_lib = false;              // --use-pellix-lib
  int32_t verb_count = 0;                   // one more per --verb, -v

  Options() = default;

  // False on an unknown option or a missing argument (getopt_long has already written its
  // diagnostic), on a value that is no number of the option's kind (a 32-bit integer for
  // -a, one of 0 or more for --timeout-approx, finite seconds of 0 or more for
  // --timeout-exact) and on more than one input file, after a one-line diagnostic. The
  // positional arguments are collected in every case.
  bool parse(int argc, char** argv);

  // The usage text, each line flushed.
  std::ostream& print(std::ostream& out, const char* program_name) const;
};
