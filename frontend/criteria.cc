/*
 * Turns a criterion text into a list of Objective terms, and such a list back into printable text.
 * build_criteria compares the text with the built-in names and hands other non-empty text to
 * parse_lexicographic_specification, a single left-to-right pass. The parsing helpers share one
 * cursor, pos, which moves past what they recognise and, on an error, tells report_error where to
 * put the caret. Property names go through register_name, so terms that use the same name with one
 * PropertyNames share an index.
 */
#include "frontend/criteria.hh"

#include <cstring>
#include <iostream>

namespace {

// Searches linearly and appends only when the name is absent, so a repeated name gets its first
// index again and indexes handed out earlier stay valid. With an empty list, "installedsize" gets
// 0, and asking again returns 0.
int64_t register_name(std::vector<std::string>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int64_t>(i);
  names.push_back(name);
  return static_cast<int64_t>(names.size() - 1);
}

// The property indexes stay at -1; SUM and ALIGNED terms need them filled in afterwards.
Objective term(AGGREGATE_FUNCTION f, PACKAGE_SET s) {
  Objective o;
  o.sign = false;  // every built-in term penalises
  o.function = f;
  o.set = s;
  return o;
}

Objective installed_size(PACKAGE_SET s, PropertyNames& names) {
  Objective o = term(SUM, s);
  o.size_index = register_name(names.sizes, "installedsize");
  return o;
}

Objective aligned_source(PropertyNames& names) {
  Objective o = term(ALIGNED, SOLUTION);
  o.attr_index1 = register_name(names.attrs, "source");
  o.attr_index2 = register_name(names.attrs, "sourceversion");
  return o;
}

// Prints pos blanks before the caret, so it stands under text[pos], or one past the end when the
// text stops too early. For "-cuont(new)" pos is 1 and the caret stands under the "c". The
// constant false lets a caller report and fail in one statement.
bool report_error(const std::string& text, size_t pos) {
  std::cerr << "parsing problem on:\n" << text << "\n" << std::string(pos, ' ') << "^" << std::endl;
  return false;
}

}  // namespace

// The order of the push_back calls is the priority order, so moving one changes which criterion
// wins.
bool build_criteria(const std::string& text, std::vector<Objective>& out, PropertyNames& names) {
  if (text == "paranoid") {
    out.push_back(term(COUNT, REMOVED));
    out.push_back(term(COUNT, CHANGED));
  } else if (text == "paranoid-size") {
    out.push_back(term(COUNT, REMOVED));
    out.push_back(installed_size(SOLUTION, names));
    out.push_back(term(COUNT, CHANGED));
  } else if (text == "embedded") {
    out.push_back(installed_size(SOLUTION, names));
    out.push_back(term(COUNT, REMOVED));
  } else if (text == "trendy-size") {
    out.push_back(term(COUNT, REMOVED));
    out.push_back(installed_size(SOLUTION, names));
    out.push_back(term(NOT_UP_TO_DATE, SOLUTION));
    out.push_back(term(UNSAT_RECOMMENDS, SOLUTION));
    out.push_back(term(COUNT, NEW));
  } else if (text == "dist-upgrade") {
    out.push_back(term(NOT_UP_TO_DATE, SOLUTION));
    out.push_back(aligned_source(names));
    out.push_back(term(UNSAT_RECOMMENDS, SOLUTION));
    out.push_back(term(COUNT, NEW));
  } else if (text == "upgrade") {
    out.push_back(term(COUNT, DOWN));
    out.push_back(term(NOT_UP_TO_DATE, SOLUTION));
    out.push_back(aligned_source(names));
    out.push_back(term(UNSAT_RECOMMENDS, SOLUTION));
    out.push_back(term(COUNT, NEW));
  } else if (text == "slowlink") {
    out.push_back(installed_size(CHANGED, names));
    out.push_back(term(COUNT, REMOVED));
    out.push_back(term(NOT_UP_TO_DATE, SOLUTION));
    out.push_back(term(COUNT, CHANGED));
  } else if (!text.empty()) {
    // A misspelt built-in name ends up here too: "paranoia" fails at offset 0, because a term must
    // begin with a sign.
    return parse_lexicographic_specification(text.c_str(), out, names);
  }
  return true;
}

bool match(const char* word, const std::string& text, size_t& pos) {
  size_t n = strlen(word);
  // The length test comes first: compare throws when pos lies beyond the end of the text.
  if (pos + n > text.size() || text.compare(pos, n, word) != 0) return false;
  pos += n;
  return true;
}

// The delimiter is left for the caller to match. When it is missing, the name runs to the end of
// the text and the caller's next match fails there. Blanks are kept as part of the name.
std::string read_to(char delimiter, const std::string& text, size_t& pos) {
  size_t end = text.find(delimiter, pos);
  if (end == std::string::npos) end = text.size();
  std::string name = text.substr(pos, end - pos);
  pos = end;
  return name;
}

int64_t get_field_index(const std::string& text, size_t& pos, PropertyNames& names) {
  return register_name(names.sizes, read_to(')', text, pos));
}

int64_t get_attrb_index(const std::string& text, size_t& pos, bool comma, PropertyNames& names) {
  return register_name(names.attrs, read_to(comma ? ',' : ')', text, pos));
}

bool parse_aggregate_function(AGGREGATE_FUNCTION& f, const std::string& text, size_t& pos) {
  if (pos >= text.size()) return false;
  // The first letter picks the only candidate, since no two of these words share one. A new word
  // with a taken first letter would need a longer look-ahead. f is set even when match then fails,
  // so it means something only after a true result.
  switch (text[pos]) {
    case 'a': f = ALIGNED; return match("aligned", text, pos);
    case 'c': f = COUNT; return match("count", text, pos);
    case 'n': f = NOT_UP_TO_DATE; return match("notuptodate", text, pos);
    case 's': f = SUM; return match("sum", text, pos);
    case 'u': f = UNSAT_RECOMMENDS; return match("unsat_recommends", text, pos);
  }
  return false;
}

bool parse_package_set(PACKAGE_SET& s, const std::string& text, size_t& pos) {
  if (pos >= text.size()) return false;
  switch (text[pos]) {
    case 'c': s = CHANGED; return match("changed", text, pos);
    case 'd': s = DOWN; return match("down", text, pos);
    case 'n': s = NEW; return match("new", text, pos);
    case 'r': s = REMOVED; return match("removed", text, pos);
    case 's': s = SOLUTION; return match("solution", text, pos);
    case 'u': s = UP; return match("up", text, pos);
  }
  return false;
}

bool parse_lexicographic_specification(const char* text_c, std::vector<Objective>& out,
                                       PropertyNames& names) {
  const std::string text(text_c);
  size_t pos = 0;
  if (text.empty()) return true;
  bool after_comma = true;  // the first term needs no comma before it
  for (;;) {
    Objective o;
    if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-')) return report_error(text, pos);
    o.sign = text[pos] == '+';
    ++pos;
    // The sign is consumed before this test, so "-count(new)-count(up)" puts the caret at offset
    // 12, just past the second sign.
    if (!after_comma) return report_error(text, pos);
    if (!parse_aggregate_function(o.function, text, pos)) return report_error(text, pos);
    if (!match("(", text, pos)) return report_error(text, pos);
    if (!parse_package_set(o.set, text, pos)) return report_error(text, pos);
    if (o.function == SUM) {
      bool comma = match(",", text, pos);
      // The name is read and registered before the comma is checked, so the caret for a missing
      // comma stands behind the name, not at the missing comma.
      o.size_index = get_field_index(text, pos, names);
      if (!comma) return report_error(text, pos);
    } else if (o.function == ALIGNED) {
      bool comma1 = match(",", text, pos);
      // The first name ends at a comma, not at ")". In "-aligned(solution,source)" it therefore
      // swallows "source)" up to the end of the text, comma2 becomes false and the term is
      // rejected.
      o.attr_index1 = get_attrb_index(text, pos, true, names);
      bool comma2 = comma1 && match(",", text, pos);
      o.attr_index2 = get_attrb_index(text, pos, false, names);
      if (!comma1 || !comma2) return report_error(text, pos);
    }
    if (!match(")", text, pos)) return report_error(text, pos);
    out.push_back(o);
    // The list may end only right after a ")". After a trailing comma the loop goes round once
    // more and fails for want of a sign.
    if (pos >= text.size()) return true;
    after_comma = text[pos] == ',';
    if (after_comma) ++pos;
  }
}

const char* to_string_af(AGGREGATE_FUNCTION f) {
  switch (f) {
    case COUNT: return "COUNT";
    case SUM: return "SUM";
    case ALIGNED: return "ALIGNED";
    case UNSAT_RECOMMENDS: return "UNSAT_RECOMMENDS";
    case NOT_UP_TO_DATE: return "NOT_UP_TO_DATE";
  }
  return "ERROR";
}

const char* to_string_ps(PACKAGE_SET s) {
  switch (s) {
    case SOLUTION: return "SOLUTION";
    case CHANGED: return "CHANGED";
    case NEW: return "NEW";
    case REMOVED: return "REMOVED";
    case UP: return "UP";
    case DOWN: return "DOWN";
  }
  return "ERROR";
}

namespace {
// An unset index (-1) or one past the end gives the empty text. It is static because the caller
// receives a reference.
const std::string& name_at(const std::vector<std::string>& names, int64_t index) {
  static const std::string none;
  return index >= 0 && static_cast<size_t>(index) < names.size() ? names[index] : none;
}
}  // namespace

// This form is for display: its upper-case words are not accepted by the parser.
std::string to_string(const Objective& o, const PropertyNames& names) {
  std::string s(o.sign ? "+" : "-");
  s += to_string_af(o.function);
  s += "(";
  s += to_string_ps(o.set);
  if (o.function == SUM) {
    s += ", ";
    s += name_at(names.sizes, o.size_index);
  } else if (o.function == ALIGNED) {
    s += ", ";
    s += name_at(names.attrs, o.attr_index1);
    s += ", ";
    s += name_at(names.attrs, o.attr_index2);
  }
  s += ")";
  return s;
}

// An empty list prints nothing; "paranoid" prints as "-COUNT(REMOVED),-COUNT(CHANGED)".
std::ostream& print(const std::vector<Objective>& list, const PropertyNames& names, std::ostream& out) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out << ",";
    out << to_string(list[i], names);
  }
  return out;
}
