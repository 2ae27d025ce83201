// The grammar's callback interface. yyparse assembles the current item of each CUDF line
// in the members below (names interned, numbers read, lists and formulas built) and
// reports every completed piece through one of the pure virtual callbacks. ConverterMem
// is the program's implementation.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "frontend/common_types.hh"

// Thrown for a version or size number that does not read. The scanner's NUMBER token
// always reads, so no document gets here; main still catches it.
class ReadException : public std::exception {
public:
  explicit ReadException(const std::string& message);
  ~ReadException() override;
  ReadException(const ReadException& other);
  ReadException& operator=(const ReadException&) = delete;
  const char* what() const noexcept override { return message_; }

private:
  char* message_;  // heap-allocated, zero-terminated
};

class Parser {
public:
  virtual ~Parser() {}

  // Callbacks, in virtual-table order. The lists and formulas stay owned by Parser only
  // until the next line of the same kind: a callee that keeps one copies it, or takes
  // over the alternative-list vectors of cnf (allocated anew per formula, never freed).
  virtual void start_package() = 0;                  // name holds the package name
  virtual void close_package() = 0;                  // the stanza has ended
  virtual void end_processed_package_version() = 0;  // version holds the value
  virtual void close_universe() = 0;                 // before the request section
  virtual bool close_input() = 0;                    // after the request section
  virtual void package_provides() = 0;               // features
  virtual void package_conflicts() = 0;              // versions_list
  virtual void package_depends() = 0;                // cnf
  virtual void package_recommends() = 0;             // cnf
  virtual void package_keep() = 0;                   // keep
  virtual void package_installed(bool value) = 0;
  virtual void package_size(unsigned long index, long long value) = 0;
  // The value text's ownership passes to the callee.
  virtual void package_attr(unsigned long index, char* value) = 0;
  virtual void request_install() = 0;                // versions_list
  virtual void request_remove() = 0;                 // versions_list
  virtual void upgrade() = 0;                        // versions_list

  // The grammar's actions. Each takes ownership of the token text it is given.
  void action_package_name(char* text);  // name = the interned name of text
  void action_first_literal();           // disjunction = new list of current_versions
  void action_next_literal();            // append current_versions to disjunction
  void action_first_disjunction();       // cnf = { disjunction }
  void action_next_disjunction();        // append disjunction to cnf
  void action_CNF_true();                // cnf = {} (always true)
  void action_CNF_false();               // cnf = { {} } (never true)
  void action_version(char* text);       // version = the number ("%d"), else ReadException
  void action_size(unsigned long index, char* text);  // size = "%ld", then package_size

  Name name;                                   // the current package name, interned
  uint32_t version = 0;                        // the last version number read
  long long size = 0;                          // the last size value read
  version_operators::Operator op = version_operators::NONE;
  KeepValue keep = KEEP_NONE;
  PackageVersions current_versions;            // the constraint just read
  PackageVersion current_feature;              // the feature just read
  std::vector<PackageVersion> features;        // the current "provides:" line
  PackageFormula cnf;                          // the current "depends:"/"recommends:" line
  PackageVersionsList* disjunction = nullptr;  // the alternative list being built
  std::vector<PackageVersions> versions_list;  // the current conflicts/request line
  NameTable name_table;                        // one stored string per distinct name
};

// The running parser object; null until main has built it. yyparse calls the callbacks
// through it and the signal path reaches the encoder through it.
extern Parser* parser_;

// Parses one document from the global lexer: 0 accepted, 1 syntax error (reported on
// standard output as "ERROR(PARSER): line: message"), 2 parse stack exhausted.
int yyparse();
// Writes "ERROR(PARSER): %i: %s\n" with the scanner's current line.
void yyerror(const char* message);
