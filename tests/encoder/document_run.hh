// Runs one CUDF document as the program does (read, encode, solve, print) on a
// RecordingWrapper, with the settings that main uses, and keeps everything for
// inspection: the recorded formula, the encoder's tables and the printed solution.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "encoder/encoder.hh"
#include "frontend/converter_mem.hh"
#include "support/recording_wrapper.hh"

struct DocumentRun {
  RecordingWrapper wrapper;
  IDManager ids;
  std::unique_ptr<Encoder> encoder_;
  std::unique_ptr<ConverterMem> converter;
  std::ostringstream out;  // the encoder's output stream (the solution block)
  int parse_result = -1;   // 0 when the document was read whole; nothing is encoded otherwise

  Encoder& encoder() { return *encoder_; }
  // The interned name, or the default Name when the document never used it.
  Name name(const std::string& text) const;
  // Variable of a needed unit / feature version; 0 when it has none.
  LINT unit(const std::string& n, unsigned v) const;
  LINT feature(const std::string& n, unsigned v) const;
  // The needed units as name and version run together: "a1", "b2", ...
  std::set<std::string> needed() const;
};

struct RunSettings {
  std::string criteria = "paranoid";
  bool optimise = false;
  unsigned interval_threshold = 3;
  unsigned edges = 1;
  bool not_removed = true;
  bool hard_only = false;  // with optimise: any model of the hard clauses
  int verbosity = 2;       // what the back end reports from get_verbosity
};

// Runs on the builder and the encoder once the settings are in place, before the read.
typedef std::function<void(ConverterMem&, Encoder&)> Prepare;

std::unique_ptr<DocumentRun> run_document(const std::string& cudf, const RunSettings& settings = RunSettings(),
                                          const Prepare& prepare = {});

// The same run on an encoder of the caller's, whose back end may be any wrapper
// (settings.optimise, hard_only and verbosity then do not apply). 0 when the document was
// read (and then encoded and solved), 1 otherwise. `keep` receives the builder, which
// owns the units; without it the builder is left to the end of the process.
int parse_document(Encoder& encoder, const std::string& cudf, const RunSettings& settings, std::ostream& out,
                   const Prepare& prepare = {}, std::unique_ptr<ConverterMem>* keep = nullptr);

// Switches the run to checking the solution file at `path` instead of solving.
Prepare check_solution_file(const std::string& path);
