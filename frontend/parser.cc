#include "frontend/parser.hh"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/lexer.hh"

Parser* parser_ = nullptr;

ReadException::ReadException(const std::string& message)
    : message_(static_cast<char*>(malloc(message.size() + 1))) {
  memcpy(message_, message.c_str(), message.size() + 1);
}

ReadException::ReadException(const ReadException& other)
    : message_(static_cast<char*>(malloc(strlen(other.message_) + 1))) {
  strcpy(message_, other.message_);
}

ReadException::~ReadException() { free(message_); }

void Parser::action_package_name(char* text) {
  name = name_table.intern(text);
  free(text);
}

void Parser::action_first_literal() {
  disjunction = new PackageVersionsList();
  disjunction->push_back(current_versions);
}

void Parser::action_next_literal() { disjunction->push_back(current_versions); }

void Parser::action_first_disjunction() {
  // The earlier lists were handed to the callee with the previous formula.
  cnf.clear();
  cnf.push_back(disjunction);
}

void Parser::action_next_disjunction() { cnf.push_back(disjunction); }

void Parser::action_CNF_true() { cnf.clear(); }

void Parser::action_CNF_false() {
  cnf.clear();
  cnf.push_back(new PackageVersionsList());
}

void Parser::action_version(char* text) {
  int value = 0;
  if (sscanf(text, "%d", &value) != 1) {
    std::string message = std::string("Invalid version number: ") + text;
    free(text);
    throw ReadException(message);
  }
  free(text);
  version = static_cast<uint32_t>(value);
}

void Parser::action_size(unsigned long index, char* text) {
  long value = 0;
  if (sscanf(text, "%ld", &value) != 1) {
    std::string message = std::string("Invalid size number: ") + text;
    free(text);
    throw ReadException(message);
  }
  free(text);
  size = value;
  package_size(index, size);
}

void yyerror(const char* message) { printf("ERROR(PARSER): %i: %s\n", get_current_line(), message); }
