// Benchmark driver for bench/encode.sh: reads one CUDF document, then times
// Encoder::encode alone (CPU seconds), on the tests' back end keeping no clause, so it
// only counts them. Not a test.
//   encode_bench CRITERIA FILE
#include <sys/resource.h>
#include <sys/stat.h>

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
  // A directory opens, but it is no document (and its length reads as the largest offset).
  struct stat st;
  if (!in || (stat(argv[2], &st) == 0 && S_ISDIR(st.st_mode))) {
    std::cerr << "cannot read " << argv[2] << std::endl;
    return 2;
  }
  RecordingWrapper wrapper;
  wrapper.keep_clauses = false;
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
