// Runs one CUDF document through the grammar, the model builder and the encoder on a
// RecordingWrapper, with the settings that main uses, and keeps everything for
// inspection: the recorded formula, the encoder's tables and the printed solution.
#pragma once

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "frontend/converter_mem.hh"
#include "recording_wrapper.hh"

struct DocumentRun {
  RecordingWrapper wrapper;
  IDManager ids;
  std::unique_ptr<ConverterMem> converter;
  std::ostringstream out;  // the encoder's output stream (the solution block)
  int parse_result = -1;

  Encoder& encoder() { return converter->get_encoder(); }
  // The interned name, or the default Name when the document never used it.
  Name name(const std::string& text) const;
  // Variable of a needed unit / feature version; 0 when it has none.
  LINT unit(const std::string& n, unsigned v) const;
  LINT feature(const std::string& n, unsigned v) const;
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

// `prepare` runs on the parser object once the settings are in place, before the parse.
std::unique_ptr<DocumentRun> run_document(const std::string& cudf, const RunSettings& settings = RunSettings(),
                                          const std::function<void(ConverterMem&)>& prepare = {});

// The same parse on a parser object of the caller's, whose back end may be any wrapper
// (settings.optimise, hard_only and verbosity then do not apply). Returns yyparse's result.
int parse_document(ConverterMem& converter, const std::string& cudf, const RunSettings& settings,
                   std::ostream& out, const std::function<void(ConverterMem&)>& prepare = {});
