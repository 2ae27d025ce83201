// Reads a CUDF solution written earlier, for the encoder's solution checker. The names
// read are interned through the document's table so they compare with its units.
// Nothing on the command line reaches the checker; read() is inert in this build.
#pragma once

#include <fstream>
#include <string>
#include <unordered_set>

#include "frontend/common_types.hh"

class SolutionReader {
public:
  explicit SolutionReader(NameTable* name_table) : name_table(name_table) {}

  void read(const char* path);

  std::unordered_set<PackageVersion, hash_package_version, eq_package_version> solution;
  NameTable* name_table;
  std::ifstream stream;
};

// The characters of text from position `from` on, with every blank removed.
std::string remove_blank(const std::string& text, unsigned from);
