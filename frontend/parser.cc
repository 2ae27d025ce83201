/*
 * Assembles names, constraints, lists and formulas from the grammar's tokens. Each constraint goes
 * one of two ways: into the members of Parser, or into kept_lists while keeping_ is set by
 * begin_list_line. The actions build on each other: name and version first, then the constraint,
 * then the list or formula that takes it in. Actions that can fail describe the reason in problem
 * and return false.
 */
#include "frontend/parser.hh"

#include <cstdlib>
#include <cstring>
#include <new>

void Parser::action_package_name(TokenText text) {
  if (keeping_)
    kept_lists->add_name(std::string_view(text.text, text.length));
  else
    name = name_table.intern(std::string_view(text.text, text.length));
}

void Parser::action_package_versions() {
  // version still holds the last number read, perhaps from the stanza's own version line, so a
  // constraint without an operator gets 0 instead.
  const uint32_t v = op != version_operators::NONE ? version : 0;
  if (keeping_)
    kept_lists->add(op, v);
  else
    current_versions = PackageVersions(name, op, v);
}

void Parser::begin_list_line(KeptLists::Kind kind) {
  keeping_ = kept_lists != nullptr;
  if (keeping_) kept_lists->begin_line(kind);
}

void Parser::action_first_constraint() {
  versions_list.clear();
  if (!keeping_) versions_list.push_back(current_versions);
}

void Parser::action_next_constraint() {
  if (!keeping_) versions_list.push_back(current_versions);
}

void Parser::action_first_literal() {
  if (keeping_) {
    // action_package_versions has already added this literal's constraint, so only the start of
    // its list remains to be marked.
    kept_lists->start_list_at_last();
    return;
  }
  // Each list is a fresh allocation because the callee may take over those in cnf. For "a | b, c"
  // the first list gets a and b and enters cnf before a second is made for c.
  disjunction = new PackageVersionsList();
  disjunction->push_back(current_versions);
}

void Parser::action_next_literal() {
  if (!keeping_) disjunction->push_back(current_versions);
}

void Parser::action_first_disjunction() {
  // The earlier lists were handed to the callee with the previous formula.
  cnf.clear();
  if (!keeping_) cnf.push_back(disjunction);
}

void Parser::action_next_disjunction() {
  if (!keeping_) cnf.push_back(disjunction);
}

void Parser::action_CNF_true() { cnf.clear(); }

void Parser::action_CNF_false() {
  cnf.clear();
  if (keeping_)
    kept_lists->add_empty_list();
  else
    cnf.push_back(new PackageVersionsList());
}

namespace {

// Reads the scanner's NUMBER (an optional sign, then digits) exactly: false when the
// magnitude exceeds the limit of its sign (a negative limit of 0 refuses every negative
// number but "-0").
bool read_integer(TokenText t, unsigned long long positive_limit,
                  unsigned long long negative_limit, bool& negative, unsigned long long& out) {
  const char* p = t.text;
  const char* end = t.text + t.length;
  negative = p < end && *p == '-';
  if (p < end && (*p == '+' || *p == '-')) ++p;
  if (p == end) return false;
  const unsigned long long limit = negative ? negative_limit : positive_limit;
  unsigned long long value = 0;
  for (; p < end; ++p) {
    if (*p < '0' || *p > '9') return false;
    const unsigned digit = static_cast<unsigned>(*p - '0');
    // Tests value * 10 + digit against the limit without overflowing. With limit 4294967295 and
    // value 429496729, digit 5 passes, but 6 lowers the quotient to 429496728 and is refused. The
    // first test keeps limit - digit from wrapping when the limit is 0.
    if (digit > limit || value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

}  // namespace

bool Parser::action_version(TokenText text) {
  bool negative = false;
  unsigned long long value = 0;
  if (!read_integer(text, 4294967295ull, 0, negative, value) || value == 0) {
    problem = "invalid version " + std::string(text.text, text.length) +
              " (a version is an integer from 1 to 4294967295)";
    return false;
  }
  version = static_cast<uint32_t>(value);
  return true;
}

bool Parser::action_size(unsigned long index, TokenText text) {
  bool negative = false;
  unsigned long long value = 0;
  if (!read_integer(text, 9223372036854775807ull, 9223372036854775808ull, negative, value)) {
    problem = "invalid size " + std::string(text.text, text.length) +
              " (not a signed 64-bit integer)";
    return false;
  }
  // Two's complement: the magnitude 2^63 negated is the smallest value.
  size = negative ? static_cast<long long>(0 - value) : static_cast<long long>(value);
  package_size(index, size);
  return true;
}

void Parser::begin_stanza(int line) {
  stanza_line_ = line;
  // Copied because name changes as later lines of the stanza are read; the package name must
  // therefore be set before this call.
  stanza_name_ = name;
  seen_.assign(seen_.size(), false);
}

bool Parser::note_property(unsigned slot, const char* property) {
  if (slot >= seen_.size()) seen_.resize(slot + 1, false);
  if (seen_[slot]) {
    problem = std::string("syntax error, a second \"") + property + ":\" line in the stanza of " +
              stanza_name_.str();
    return false;
  }
  seen_[slot] = true;
  return true;
}

bool Parser::end_stanza() {
  // seen_ grows only in note_property, so it may still be too short to index.
  if (seen_.size() > VERSION_LINE && seen_[VERSION_LINE]) return true;
  problem = "syntax error, the stanza of " + stanza_name_.str() + " has no \"version:\" line";
  // The missing line has no position of its own, so the message points to the stanza's start.
  problem_line = stanza_line_;
  return false;
}

char* Parser::copy_text(TokenText text) {
  char* s = static_cast<char*>(malloc(text.length + 1));
  if (!s) throw std::bad_alloc();  // an internal failure: the terminate handler reports it
  memcpy(s, text.text, text.length);
  s[text.length] = '\0';
  return s;
}
