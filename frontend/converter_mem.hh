// The model builder: the grammar's callbacks turn every stanza into one InstallableUnit
// and hand it to the sink when the stanza ends (the builder owns the units); request lines go to the sink at once.
// A unit's depends, conflicts and recommends are kept back as texts and built by the
// unit's complete() (the encoder calls it for the units its slice reaches).
// Reading builds the document; encoding and solving are the caller's next steps.
#pragma once

#include <deque>

#include "frontend/document_sink.hh"
#include "frontend/parser.hh"
#include "frontend/solution_reader.hh"

class ConverterMem : public Parser {
public:
  // `properties` gives the length of every unit's size and attribute arrays.
  ConverterMem(DocumentSink& sink, const PropertyNames& properties);

  // Reads the solution in `file`, for the encoder to check instead of solving. Ends the
  // run with code 1 when the file cannot be read (the reader has reported it).
  const SolutionReader::Installation& solution_check(const char* file);

  void start_package() override;
  void close_package() override;
  void end_processed_package_version() override;
  void close_universe() override;
  void close_input() override;
  void package_provides() override;
  void package_conflicts() override;
  void package_depends() override;
  void package_recommends() override;
  void package_keep() override;
  void package_installed(bool value) override;
  void package_size(unsigned long index, long long value) override;
  void package_attr(unsigned long index, char* value) override;
  void request_install() override;
  void request_remove() override;
  void upgrade() override;
  void expect_bytes(size_t bytes) override;

  InstallableUnit* current_unit = nullptr;
  // Reads a solution file with its names interned in the document's table.
  SolutionReader solution_reader;

private:
  DocumentSink& sink_;
  // The units, allocated in blocks; they live as long as the builder (in the program,
  // until the process ends), and the sink keeps pointers to them.
  BlockList<InstallableUnit, 1024> units_;
  const size_t size_count_;
  const size_t attr_count_;
  // Every stanza's depends, conflicts and recommends, built when a unit is completed.
  KeptLists kept_;
};
