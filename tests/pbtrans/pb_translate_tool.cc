// Translates one weighted at-most constraint with encode_atmost_pb and prints the
// resulting clauses in creation order, one line each, then the final top id. Used by the
// tests to compare translations made in fresh processes.
//   pb_translate_tool TOP_ID K WEIGHT:LITERAL...
// Every argument is a whole decimal number (a term two of them) and every literal's variable
// is at most TOP_ID; anything else is a wrong call (exit code 2), refused before anything is
// translated.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "clauses/clause_set.hh"
#include "encodings/wms_pbenc.hh"
#include "wrapper/id_manager.hh"

namespace {

const char* program = "pb_translate_tool";

[[noreturn]] void usage() {
  fprintf(stderr, "usage: %s TOP_ID K WEIGHT:LITERAL...\n", program);
  exit(2);
}

[[noreturn]] void wrong_argument(const std::string& argument, const char* rule) {
  fprintf(stderr, "%s: bad argument '%s': %s\n", program, argument.c_str(), rule);
  usage();
}

// The whole of `text` as a decimal number, a leading '-' only where `sign` allows it.
// (strtoll alone skips blanks, takes a '+', stops quietly at the first other character
// and reads "" as 0.)
bool whole_number(const std::string& text, bool sign, LINT& value) {
  const size_t first = sign && !text.empty() && text[0] == '-' ? 1 : 0;
  if (text.size() == first) return false;
  for (size_t i = first; i < text.size(); i++)
    if (!isdigit(static_cast<unsigned char>(text[i]))) return false;
  errno = 0;
  value = strtoll(text.c_str(), nullptr, 10);
  return errno != ERANGE;
}

// The fresh ids of the translation follow TOP_ID. Fewer than 2^62 of them can ever be
// held in memory, so from a TOP_ID below 2^62 they stay 64-bit literals.
const LINT kTopIdLimit = LINT{1} << 62;

}  // namespace

int main(int argc, char** argv) {
  program = argv[0];
  if (argc < 3) usage();
  LINT top = 0, k = 0;
  if (!whole_number(argv[1], false, top) || top >= kTopIdLimit)
    wrong_argument(argv[1], "TOP_ID is a variable id from 0 to 2^62 - 1");
  if (!whole_number(argv[2], true, k)) wrong_argument(argv[2], "K is a 64-bit integer");
  LitVector lits, weights;
  for (int i = 3; i < argc; i++) {
    const std::string term = argv[i];
    const size_t colon = term.find(':');
    LINT weight = 0, lit = 0;
    if (colon == std::string::npos || !whole_number(term.substr(0, colon), false, weight) ||
        !whole_number(term.substr(colon + 1), true, lit))
      wrong_argument(term, "a term is WEIGHT:LITERAL, both 64-bit integers");
    if (weight < 1) wrong_argument(term, "a weight is at least 1");
    // -2^63 has no negation.
    if (lit == 0 || lit == LLONG_MIN) wrong_argument(term, "a literal is a variable id or its negation");
    // The translation's fresh ids follow TOP_ID: a variable above it would be taken for one.
    if ((lit < 0 ? -lit : lit) > top) wrong_argument(term, "a literal's variable is at most TOP_ID");
    weights.push_back(weight);
    lits.push_back(lit);
  }
  IDManager idm;
  idm.top_id = static_cast<unsigned long long>(top);
  BasicClauseSet set;
  encode_atmost_pb(idm, set, lits, weights, k);
  for (BasicClause* c : set.sorted_by_id()) {
    for (LINT l : c->lits) printf("%lld ", l);
    printf("0\n");
  }
  printf("top %llu\n", (unsigned long long)idm.top_id);
  return 0;
}
