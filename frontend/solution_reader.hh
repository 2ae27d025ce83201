// Reads a CUDF solution written earlier, for the encoder's solution checker. The names
// read are interned through the document's table so they compare with its units.
#pragma once

#include <fstream>
#include <string>
#include <unordered_set>

#include "frontend/common_types.hh"

class SolutionReader {
public:
  explicit SolutionReader(NameTable* name_table) : name_table(name_table) {}

  // Adds the installed package versions of the file to `solution`: every stanza that has
  // its "package: ", "version: " and "installed: " lines (the last two in either order)
  // and says "true". False, with a message on standard error, when the file cannot be
  // opened or read; `solution` then holds whatever was read before the failure.
  bool read(const char* path);

  typedef std::unordered_set<PackageVersion, hash_package_version, eq_package_version> Installation;
  Installation solution;
  NameTable* name_table;
  std::ifstream stream;
};

// The characters of text from position `from` on, with every blank (space or tab) removed.
std::string remove_blank(const std::string& text, unsigned from);
