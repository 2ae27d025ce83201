// The model builder: the grammar's callbacks turn every stanza into one InstallableUnit
// and hand it to the owned Encoder when the stanza ends; request lines go to the encoder
// at once; the end of the request section encodes, solves and prints.
#pragma once

#include "encoder/encoder.hh"
#include "frontend/parser.hh"
#include "frontend/solution_reader.hh"

class ConverterMem : public Parser {
public:
  // The encoder's constructor calls the wrapper's init.
  ConverterMem(SolverWrapper<void*>& wrapper, IDManager& ids);

  Encoder& get_encoder() { return encoder; }
  // Switches the encoder to checking the solution in `file` instead of solving. Ends the
  // run with code 1 when the file cannot be read (the reader has reported it).
  void solution_check(const char* file);

  void start_package() override;
  void close_package() override;
  void end_processed_package_version() override;
  void close_universe() override;
  bool close_input() override;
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

  InstallableUnit* current_unit = nullptr;
  SolutionReader solution_reader;
  Encoder encoder;
};
