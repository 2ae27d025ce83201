// Benchmark driver of bench/encodings.sh (not a test): for each at-most encoding and n in
// {16, 64, 256, 1024} with the bound n / 2 (weighted: seeded random weights 1..1000),
// prints the fresh variables, the distinct clauses and the CPU time of one encoding.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "clauses/clause_set.hh"
#include "encodings/pbenc.hh"
#include "encodings/wms_pbenc.hh"
#include "wrapper/id_manager.hh"

namespace {

typedef std::function<void(IDManager&, BasicClauseSet&, LitVector&, LitVector&, LINT)> Run;

struct Row {
  const char* name;
  bool weighted;
  Run run;
};

Run card(Card_CNF_Encodings code) {
  return [code](IDManager& idm, BasicClauseSet& set, LitVector& lits, LitVector&, LINT k) {
    cnf_encode_atmostN(idm, set, lits, k, code);
  };
}

Run pb(int32_t code) {
  return [code](IDManager& idm, BasicClauseSet& set, LitVector& lits, LitVector& weights, LINT k) {
    pb_encoding = code;
    encode_atmost_pb(idm, set, lits, weights, k);
  };
}

void measure(const Row& r, std::size_t n) {
  std::mt19937 rng(static_cast<unsigned>(n));
  LitVector lits, weights;
  for (std::size_t i = 0; i < n; ++i) {
    lits.push_back(static_cast<LINT>(i + 1));
    weights.push_back(r.weighted ? std::uniform_int_distribution<LINT>(1, 1000)(rng) : 1);
  }
  LINT k = static_cast<LINT>(n / 2);
  IDManager idm;
  idm.top_id = n;
  BasicClauseSet set;
  std::clock_t start = std::clock();
  r.run(idm, set, lits, weights, k);
  double ms = 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  std::printf("%-30s %6zu %6lld %10llu %10zu %10.1f\n", r.name, n, static_cast<long long>(k),
              static_cast<unsigned long long>(idm.top_id - n), set.size(), ms);
  std::fflush(stdout);
}

const Row kRows[] = {
    {"cardinality network", false, card(CNF_CARD_NETWORK)},
    {"sorting network", false, card(CNF_SORTING_NETWORK)},
    {"sequential counter", false, card(CNF_SEQCOUNTER)},
    {"BDD with equivalences", false, card(CNF_BDD_EQUIV)},
    {"totalizer", false, card(CNF_TOTALIZER)},
    {"modulo totalizer", false, card(CNF_MTO)},
    {"k-modulo totalizer", false, card(CNF_KMTO)},
    {"PB decision diagram", true, pb(PB_ENC_BDD)},
    {"PB sorting networks", true, pb(PB_ENC_SORTERS)},
    {"Warners", true, pb(PB_ENC_WARNERS)},
    {"optimised Warners", true, pb(PB_ENC_WARNERS_OPT)},
    {"sequential weighted counters", true, pb(PB_ENC_SWC)},
};

}  // namespace

// No argument: the header line and the number of encodings. "I N": one measurement of
// encoding I over N literals, in a process of its own, so that the allocator's work
// after a large encoding is never charged to the next one.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::printf("%zu\n%-30s %6s %6s %10s %10s %10s\n", sizeof(kRows) / sizeof(kRows[0]), "encoding",
                "n", "k", "variables", "clauses", "cpu_ms");
    return 0;
  }
  std::size_t i = std::strtoul(argv[1], nullptr, 10), n = std::strtoul(argv[2], nullptr, 10);
  if (i >= sizeof(kRows) / sizeof(kRows[0])) return 1;
  measure(kRows[i], n);
  return 0;
}
