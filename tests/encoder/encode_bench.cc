// Benchmark driver for bench/encode.sh: reads one CUDF document, then times
// Encoder::encode alone (CPU seconds), on a back end that
// only counts the clauses. Not a test.
//   encode_bench CRITERIA FILE
#include <sys/resource.h>

#include <fstream>
#include <iostream>

#include "frontend/converter_mem.hh"
#include "frontend/criteria.hh"
#include "encoder/encoder.hh"
#include "support/recording_wrapper.hh"

namespace {

double cpu() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

class CountingWrapper : public SolverWrapperBase<void*> {
public:
  uint64_t literals = 0;
  void set_level_count(XLINT) override {}
  void init() override {}
  void set_top(LINT) override {}
  LINT get_top() override { return -1; }
  void increase_weight(void*, LINT) override {}
  bool solve() override { return false; }
  std::vector<LINT>& get_model() override { return model; }
  bool has_solution() override { return false; }
  int register_weight(LINT) override { return 0; }
  LINT get_min_unsat_cost() override { return 0; }
  void dump(std::ostream&) override {}

protected:
  void _output_clause(LitVector& l) override { literals += l.size(); }
  void* _record_clause(LitVector&) override { return nullptr; }
  void _output_binary_clause(LINT, LINT) override { literals += 2; }
  void _output_unary_clause(LINT) override { literals += 1; }
  void _output_weighted_clause(LitVector& l, XLINT, LINT) override { literals += l.size(); }
  void _output_unary_weighted_clause(LINT, XLINT, LINT) override { literals += 1; }
  void _output_binary_weighted_clause(LINT, LINT, XLINT, LINT) override { literals += 2; }
  void _increase_weight(void*, LINT) override {}
  std::vector<LINT> model;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: encode_bench CRITERIA FILE" << std::endl;
    return 2;
  }
  std::vector<Objective> criteria;
  PropertyNames properties;
  if (!build_criteria(argv[1], criteria, properties)) return 2;
  std::ifstream in(argv[2]);
  if (!in) {
    std::cerr << "cannot read " << argv[2] << std::endl;
    return 2;
  }
  CountingWrapper wrapper;
  IDManager ids;
  Encoder e(wrapper, ids);
  e.edges_enabled = 1;
  e.interval_threshold = 3;
  e.not_removed_enabled = true;
  e.set_lexicographic(criteria, properties);
  ConverterMem builder(e, properties);
  const double start = cpu();
  const bool read = read_document(in, properties, builder);
  const double parsed = cpu();
  if (read) e.encode();
  const double encoded = cpu();
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  std::cout << argv[2] << " (" << argv[1] << "): parse " << parsed - start << " s, encode "
            << encoded - parsed << " s CPU; " << e.needed_count << " needed units, "
            << wrapper.get_clause_count() << " clauses, " << wrapper.literals << " literals, " << ids.top_id
            << " variables; peak " << u.ru_maxrss / 1024 << " MB; read " << (read ? "ok" : "failed") << std::endl;
  return read ? 0 : 1;
}
