// Running the scanner and the grammar in-process on a text.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cudf_parser.hh"
#include "frontend/lexer.hh"
#include "frontend/parser.hh"

struct ParseOutcome {
  int result = -1;  // yyparse's result
  std::string out;  // what the grammar printed on standard output
};

inline void register_properties(Lexer& l, const std::vector<std::string>& sizes,
                                const std::vector<std::string>& attrs) {
  for (const std::string& s : sizes) l.add_size_token(s.c_str());
  for (const std::string& a : attrs) l.add_attr_token(a.c_str());
}

inline ParseOutcome parse_document(const std::string& doc, Parser& p,
                                   const std::vector<std::string>& sizes = {},
                                   const std::vector<std::string>& attrs = {}) {
  std::istringstream in(doc);
  ParseOutcome outcome;
  lexer = new Lexer(in);
  register_properties(*lexer, sizes, attrs);
  parser_ = &p;
  testing::internal::CaptureStdout();
  outcome.result = yyparse();
  fflush(stdout);
  outcome.out = testing::internal::GetCapturedStdout();
  parser_ = nullptr;
  delete lexer;
  lexer = nullptr;
  return outcome;
}
