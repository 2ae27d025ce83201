// Reading one CUDF document, and the grammar's callback interface.
//
// read_document runs the scanner and the grammar over a stream; the grammar assembles the
// current item of each line in the members of Parser (names interned, numbers read, lists
// and formulas built) and reports every completed piece through one of its pure virtual
// callbacks. ConverterMem is the program's implementation. Nothing here is global: a
// reader is made per document, so two can run side by side.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/common_types.hh"
#include "frontend/criteria.hh"
#include "frontend/kept_lists.hh"

// A token's text: a view into the scanner's buffer, valid until the next token is read.
struct TokenText {
  const char* text;
  uint32_t length;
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
  virtual void close_input() = 0;                    // the document has been read whole
  virtual void package_provides() = 0;               // features
  virtual void package_conflicts() = 0;              // versions_list
  virtual void package_depends() = 0;                // cnf
  virtual void package_recommends() = 0;             // cnf
  virtual void package_keep() = 0;                   // keep
  virtual void package_installed(bool value) = 0;
  virtual void package_size(unsigned long index, long long value) = 0;
  // The value text's ownership passes to the callee (free it).
  virtual void package_attr(unsigned long index, char* value) = 0;
  virtual void request_install() = 0;                // versions_list
  virtual void request_remove() = 0;                 // versions_list
  virtual void upgrade() = 0;                        // versions_list
  // Before the first token, when the length of the document is known: a hint for
  // sizing tables (they grow past it as needed).
  virtual void expect_bytes(size_t bytes) { name_table.reserve(bytes / kBytesPerName); }
  // A distribution's document holds about one distinct name per this many bytes.
  static constexpr size_t kBytesPerName = 200;

  // The grammar's actions. Those returning bool return false when the document breaks
  // a rule, with `problem` describing it; the grammar then reports it and stops.
  void action_package_name(TokenText text);  // name = the interned name of text (or kept)
  void action_package_versions();            // current_versions = (name, op, version) (or kept)
  void action_first_constraint();            // versions_list = { current_versions }
  void action_next_constraint();             // append current_versions to versions_list
  void action_first_literal();               // disjunction = new list of current_versions
  void action_next_literal();                // append current_versions to disjunction
  void action_first_disjunction();           // cnf = { disjunction }
  void action_next_disjunction();            // append disjunction to cnf
  void action_CNF_true();                    // cnf = {} (always true)
  void action_CNF_false();                   // cnf = { {} } (never true)
  bool action_version(TokenText text);       // version = the number: 1 to 2^32 - 1
  bool action_size(unsigned long index, TokenText text);  // a signed 64-bit size, then package_size

  // A depends, conflicts or recommends line. With kept_lists set, its constraints go
  // there as texts: the line's callback still runs, with cnf / versions_list empty and
  // `name` left as it was.
  void begin_list_line(KeptLists::Kind kind);
  void end_list_line() { keeping_ = false; }

  // Per-stanza rules: every single-valued property at most once, and a version.
  enum PropertySlot : unsigned { VERSION_LINE, KEEP_LINE, INSTALLED_LINE, FIRST_SIZE_LINE };
  void begin_stanza(int line);
  bool note_property(unsigned slot, const char* property);
  bool end_stanza();

  // A new zero-terminated copy (malloc; the receiver frees it).
  static char* copy_text(TokenText text);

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
  KeptLists* kept_lists = nullptr;             // set by a builder that builds lists lazily
  std::string problem;                         // what the last failed action found
  int problem_line = 0;                        // where, when not the scanner's line

private:
  bool keeping_ = false;  // in a list line whose constraints go to kept_lists
  int stanza_line_ = 0;
  Name stanza_name_;      // the package of the current stanza, for the messages
  std::vector<bool> seen_;  // by PropertySlot (sizes, then attributes): given in this stanza
};

// Reads one document from `input` into `builder`: true when the document was accepted.
// A syntax error is written to standard output as "ERROR(PARSER): line: message" and
// gives false; a scanner error ends the run (end_run(1)) after its message. `block_size`
// is how much the scanner reads at a time (small values serve the tests).
bool read_document(std::istream& input, const PropertyNames& properties, Parser& builder,
                   size_t block_size = size_t{1} << 20);
