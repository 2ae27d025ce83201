// The optimisation criteria: one Objective per level of soft clauses, the first the most
// important. Built from --criterion (a built-in list name or a user-defined text) before
// the document is read; the property names they use are registered in a PropertyNames,
// whose positions are the property indexes everywhere (scanner tokens, per-unit size and
// attribute arrays, Objective indexes). The reader and the encoder get the same one.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

enum AGGREGATE_FUNCTION : int32_t {
  COUNT = 0,
  SUM = 1,
  ALIGNED = 2,
  UNSAT_RECOMMENDS = 3,
  NOT_UP_TO_DATE = 4,
};

enum PACKAGE_SET : int32_t {
  SOLUTION = 0,
  CHANGED = 1,
  NEW = 2,
  REMOVED = 3,
  UP = 4,
  DOWN = 5,
};

struct Objective {
  bool sign = false;  // true for "+" (rewards), false for "-" (penalises)
  AGGREGATE_FUNCTION function = COUNT;
  PACKAGE_SET set = SOLUTION;
  int64_t size_index = -1;   // SUM: position of the size name in PropertyNames::sizes
  int64_t attr_index1 = -1;  // ALIGNED: positions of the two attribute names in PropertyNames::attrs
  int64_t attr_index2 = -1;
};

// The extra properties the criteria read: size properties (SUM) and attribute
// properties (ALIGNED). A name is appended the first time a criterion names it; its
// position is its index in the scanner's tokens, in every unit's size and attribute
// arrays and in the criteria.
struct PropertyNames {
  std::vector<std::string> sizes;
  std::vector<std::string> attrs;
};

// Fills `out` from the --criterion text: a built-in list name, the empty text (no
// criterion), or a user-defined text. False only when a user-defined text does not parse
// (the error lines are written to standard error by then).
bool build_criteria(const std::string& text, std::vector<Objective>& out, PropertyNames& names);

// A user-defined list such as "-count(removed),+sum(solution,installedsize)". Appends its
// terms to `out`; on an error writes "parsing problem on:", the text and a caret line
// to standard error and returns false (terms appended so far stay).
bool parse_lexicographic_specification(const char* text, std::vector<Objective>& out,
                                       PropertyNames& names);

// Recognise a word at pos and move pos past it; on failure pos stays.
bool parse_aggregate_function(AGGREGATE_FUNCTION& f, const std::string& text, size_t& pos);
bool parse_package_set(PACKAGE_SET& s, const std::string& text, size_t& pos);
// `word` stands at pos (no word boundary needed); pos moves past it.
bool match(const char* word, const std::string& text, size_t& pos);
// Characters from pos up to the delimiter or the end; pos ends on the delimiter.
std::string read_to(char delimiter, const std::string& text, size_t& pos);
// Index of the name read up to ")" in names.sizes, registered when new.
int64_t get_field_index(const std::string& text, size_t& pos, PropertyNames& names);
// Index of the name read up to "," (comma) or ")" in names.attrs, registered when new.
int64_t get_attrb_index(const std::string& text, size_t& pos, bool comma, PropertyNames& names);

// "COUNT", ..., "ERROR" outside the enumeration.
const char* to_string_af(AGGREGATE_FUNCTION f);
// "SOLUTION", ..., "ERROR" outside the enumeration.
const char* to_string_ps(PACKAGE_SET s);
// "-SUM(SOLUTION, installedsize)"
std::string to_string(const Objective& o, const PropertyNames& names);
// The forms joined by "," without blanks.
std::ostream& print(const std::vector<Objective>& list, const PropertyNames& names, std::ostream& out);
