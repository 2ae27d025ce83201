// Translates one weighted at-most constraint with encode_atmost_pb and prints the
// resulting clauses in creation order, one line each, then the final top id. Used by the
// tests to compare translations made in fresh processes.
//   pb_translate_tool TOP_ID K WEIGHT:LITERAL...
#include <cstdio>
#include <cstdlib>

#include "clauses/clause_set.hh"
#include "encodings/wms_pbenc.hh"
#include "wrapper/id_manager.hh"

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s TOP_ID K WEIGHT:LITERAL...\n", argv[0]);
    return 2;
  }
  IDManager idm;
  idm.top_id = strtoull(argv[1], nullptr, 10);
  LINT k = strtoll(argv[2], nullptr, 10);
  LitVector lits, weights;
  for (int i = 3; i < argc; i++) {
    char* colon = nullptr;
    weights.push_back(strtoll(argv[i], &colon, 10));
    lits.push_back(strtoll(colon + 1, nullptr, 10));
  }
  BasicClauseSet set;
  encode_atmost_pb(idm, set, lits, weights, k);
  for (BasicClause* c : set.sorted_by_id()) {
    for (LINT l : c->lits) printf("%lld ", l);
    printf("0\n");
  }
  printf("top %llu\n", (unsigned long long)idm.top_id);
  return 0;
}
