// libFuzzer target over the whole read of a document (scanner, grammar, the model
// builder) and, for a document read whole, the encoder, which encodes the problem into
// a recording back end. The back end checks what the encoder hands it: set_top and
// set_level_count before any clause, no literal 0, no variable the id allocator has not
// handed out, soft clauses on existing levels with weights of at least 1. A violation
// aborts, which the fuzzer reports.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "frontend/converter_mem.hh"
#include "frontend/criteria.hh"
#include "encoder/encoder.hh"
#include "frontend/parser.hh"
#include "util/run_control.hh"
#include "wrapper/solver_wrapper.hh"

namespace {

class CheckingWrapper : public SolverWrapperBase<void*> {
public:
  explicit CheckingWrapper(IDManager& ids) : ids_(ids) {}

  void set_level_count(XLINT n) override {
    levels_ = n;
    levels_set_ = true;
  }
  void init() override { ++inits_; }
  void set_top(LINT t) override {
    top_ = t;
    top_set_ = true;
  }
  LINT get_top() override { return top_; }
  void increase_weight(void*, LINT weight) override { check(weight >= 1); }
  bool solve() override {
    check(inits_ == 1);
    return false;
  }
  std::vector<LINT>& get_model() override {
    abort();  // only after has_solution, which is never true here
  }
  bool has_solution() override { return false; }
  int get_verbosity() override { return 2; }
  int register_weight(LINT) override { return 0; }
  LINT get_min_unsat_cost() override { return 0; }
  void dump(std::ostream&) override {}

protected:
  void _output_clause(LitVector& c) override { hard(c); }
  void* _record_clause(LitVector& c) override {
    hard(c);
    return nullptr;
  }
  void _output_binary_clause(LINT a, LINT b) override {
    LitVector c{a, b};
    hard(c);
  }
  void _output_unary_clause(LINT a) override {
    LitVector c{a};
    hard(c);
  }
  void _output_weighted_clause(LitVector& c, XLINT level, LINT weight) override {
    soft(c, level, weight);
  }
  void _output_unary_weighted_clause(LINT a, XLINT level, LINT weight) override {
    LitVector c{a};
    soft(c, level, weight);
  }
  void _output_binary_weighted_clause(LINT a, LINT b, XLINT level, LINT weight) override {
    LitVector c{a, b};
    soft(c, level, weight);
  }
  void _increase_weight(void*, LINT weight) override { check(weight >= 1); }

private:
  static void check(bool ok) {
    if (!ok) abort();
  }
  void hard(const LitVector& c) {
    check(inits_ == 1 && top_set_ && levels_set_);
    for (LINT l : c) {
      check(l != 0);
      check(static_cast<uint64_t>(l < 0 ? -l : l) <= ids_.top_id);
    }
  }
  void soft(const LitVector& c, XLINT level, LINT weight) {
    hard(c);
    check(level < levels_ && weight >= 1);
  }

  IDManager& ids_;
  LINT top_ = 0;
  XLINT levels_ = 0;
  bool top_set_ = false, levels_set_ = false;
  int inits_ = 0;
};

// Swallows the solution block and the log lines.
class NullBuffer : public std::streambuf {
protected:
  int overflow(int c) override { return c; }
};
NullBuffer null_buffer;
std::ostream null_stream(&null_buffer);

// Every criterion kind, so each part of the criteria encoding is reached; the names
// they register.
PropertyNames criteria_properties;

const std::vector<Objective>& all_criteria() {
  static std::vector<Objective> list;
  if (list.empty() &&
      !parse_lexicographic_specification(
          "-count(removed),-sum(solution,installedsize),-notuptodate(solution),"
          "-unsat_recommends(solution),-aligned(solution,source,sourceversion),+count(new),"
          "-count(changed),-count(up),-sum(down,installedsize),-count(down)",
          list, criteria_properties))
    abort();
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<Objective>& criteria = all_criteria();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  IDManager ids;
  CheckingWrapper wrapper(ids);
  // The units and formulas stay allocated, as in a run (nothing owns them).
  Encoder* encoder = new Encoder(wrapper, ids);
  encoder->edges_enabled = 1;
  encoder->interval_threshold = 3;
  encoder->not_removed_enabled = true;
  encoder->set_lexicographic(criteria, criteria_properties);
  encoder->output_stream = &null_stream;
  const PropertyNames& properties = criteria_properties;
  ConverterMem* builder = new ConverterMem(*encoder, properties);
  try {
    if (read_document(in, properties, *builder, 5)) {
      encoder->encode();
      encoder->solution();
    }
  } catch (const RunEnded&) {
  }
  delete builder;
  delete encoder;
  return 0;
}
