// Test-only tool: encodes a CUDF document as a run does and writes the hard clauses of the
// encoding as DIMACS, instead of solving; bench/simp.sh feeds them to the simplifier.
//
//   hard_clause_dump [-c criterion] input.cudf output.cnf
#include <unistd.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "encoder/encoder.hh"
#include "frontend/converter_mem.hh"
#include "frontend/criteria.hh"
#include "frontend/lexer.hh"
#include "frontend/parser.hh"
#include "frontend/placeholder_wrapper.hh"

namespace {

// Takes the place of a solver: the output hooks gather clauses in memory, and solve() writes them
// all at once.
class DumpWrapper : public PlaceholderWrapper {
public:
  explicit DumpWrapper(const char* path) : PlaceholderWrapper(0), path_(path) {}
  bool solve() override {
    // The header comes first in the file but needs the highest variable, hence a pass of its own:
    // clauses {1, -5} and {3} give "p cnf 5 2".
    LINT vars = 0;
    for (const LitVector& c : hard)
      for (LINT l : c) vars = std::max(vars, std::llabs(l));
    FILE* out = fopen(path_, "w");
    if (out == nullptr) {
      perror(path_);
      _exit(2);
    }
    fprintf(out, "p cnf %lld %zu\n", vars, hard.size());
    for (const LitVector& c : hard) {
      for (LINT l : c) fprintf(out, "%lld ", l);
      fprintf(out, "0\n");
    }
    // Buffered output may reach the disk only here, so a full disk can first show as a failed
    // close.
    if (fclose(out) != 0) {
      perror(path_);
      _exit(2);
    }
    // Nothing was solved, so there is no model to report.
    return false;
  }
  std::vector<LitVector> hard;

protected:
  void _output_clause(LitVector& c) override { hard.push_back(c); }
  void _output_binary_clause(LINT a, LINT b) override { hard.push_back({a, b}); }
  void _output_unary_clause(LINT a) override { hard.push_back({a}); }

private:
  // Not owned: it points into the string in main's files, which must outlive the wrapper and stay
  // unchanged.
  const char* path_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string criterion = "paranoid";
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "-c") && i + 1 < argc)
      criterion = argv[++i];
    else
      files.push_back(argv[i]);
  }
  std::vector<Objective> criteria;
  PropertyNames properties;
  if (files.size() != 2 || !build_criteria(criterion, criteria, properties)) {
    std::cerr << "usage: hard_clause_dump [-c criterion] input.cudf output.cnf" << std::endl;
    return 2;
  }
  std::ifstream in(files[0], std::ios::binary);
  // A directory opens, but it is no document (and its length reads as the largest offset).
  struct stat st;
  if (!in || (stat(files[0].c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
    std::cerr << "cannot open " << files[0] << std::endl;
    return 2;
  }
  IDManager ids;
  DumpWrapper wrapper(files[1].c_str());
  // Never deleted, like the sink and the builder below: the process ends by _exit, which runs no
  // destructors.
  Encoder& encoder = *new Encoder(wrapper, ids);
  encoder.edges_enabled = 1;
  encoder.interval_threshold = 3;
  encoder.not_removed_enabled = true;
  encoder.set_lexicographic(criteria, properties);
  std::ostream* sink = new std::ofstream("/dev/null");
  encoder.output_stream = sink;
  ConverterMem& builder = *new ConverterMem(encoder, properties);
  int result = read_document(in, properties, builder) ? 0 : 1;
  if (result == 0) {
    encoder.encode();
    // main does not call solve() itself; the clauses reach the file only when the wrapper's
    // solve() is called.
    encoder.solution();
  }
  // _exit does not flush stdio, so pending standard output would be lost without this. Exit code 1
  // means the document was not read; wrong usage and file errors give 2.
  fflush(stdout);
  _exit(result == 0 ? 0 : 1);
}
