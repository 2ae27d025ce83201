// Where the model builder hands the document: every package stanza as one unit when the
// stanza ends, every request line as it is read. The encoder is the program's sink; the
// builder knows only this interface.
#pragma once

#include <vector>

#include "frontend/common_types.hh"

class DocumentSink {
public:
  virtual ~DocumentSink() {}
  // The unit lives as long as the builder; the sink may keep pointers to it.
  virtual void add_unit(InstallableUnit* unit) = 0;
  virtual void add_install(const std::vector<PackageVersions>& list) = 0;
  virtual void add_remove(const std::vector<PackageVersions>& list) = 0;
  virtual void add_upgrade(const std::vector<PackageVersions>& list) = 0;
  // Before the first unit, when the document's length is known: a hint for sizing tables.
  virtual void expect_bytes(size_t) {}
};
