// Running the scanner and the grammar in-process on a text, through the program's entry
// point.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/lexer.hh"
#include "frontend/parser.hh"

struct ParseOutcome {
  int result = -1;  // 0 when the document was accepted, 1 otherwise
  std::string out;  // what the grammar printed on standard output
};

inline ParseOutcome parse_document(const std::string& doc, Parser& p,
                                   const std::vector<std::string>& sizes = {},
                                   const std::vector<std::string>& attrs = {},
                                   size_t block_size = size_t{1} << 20) {
  std::istringstream in(doc);
  ParseOutcome outcome;
  testing::internal::CaptureStdout();
  outcome.result = read_document(in, PropertyNames{sizes, attrs}, p, block_size) ? 0 : 1;
  fflush(stdout);
  outcome.out = testing::internal::GetCapturedStdout();
  return outcome;
}
