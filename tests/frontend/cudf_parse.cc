// Reads CUDF documents and reports, per document, the CPU time and the peak memory of
// the read: bench/parse.sh runs it on the real documents.
//
//   cudf_parse [--model] [-c criterion] file...
//
// Without --model the grammar's callbacks only count (scanner, grammar, interning);
// with --model the program's own model builder fills the encoder's tables, as a run
// does before encoding. Nothing is encoded or solved.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "frontend/converter_mem.hh"
#include "frontend/criteria.hh"
#include "encoder/encoder.hh"
#include "frontend/parser.hh"
#include "frontend/placeholder_wrapper.hh"

namespace {

class CountingParser : public Parser {
public:
  void start_package() override { ++stanzas; }
  void close_package() override {}
  void end_processed_package_version() override {}
  void close_universe() override {}
  void close_input() override { closed = true; }
  void package_provides() override {}
  void package_conflicts() override {}
  void package_depends() override { release(); }
  void package_recommends() override { release(); }
  void package_keep() override {}
  void package_installed(bool) override {}
  void package_size(unsigned long, long long) override {}
  void package_attr(unsigned long, char* value) override { free(value); }
  void request_install() override {}
  void request_remove() override {}
  void upgrade() override {}
  long stanzas = 0;
  bool closed = false;

private:
  void release() {
    for (PackageVersionsList* l : cnf) delete l;
    cnf.clear();
  }
};

double cpu_seconds() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long peak_kib() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  bool model = false;
  std::string criterion = "paranoid";
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--model")) model = true;
    else if (!strcmp(argv[i], "-c") && i + 1 < argc) criterion = argv[++i];
    else files.push_back(argv[i]);
  }
  std::vector<Objective> criteria;
  PropertyNames properties;
  if (files.size() != 1 || !build_criteria(criterion, criteria, properties)) {
    std::cerr << "usage: cudf_parse [--model] [-c criterion] file" << std::endl;
    return 2;
  }
  // One document per process, so the peak memory is that document's.
  std::ifstream in(files[0], std::ios::binary);
  if (!in) {
    std::cerr << "cannot open " << files[0] << std::endl;
    return 2;
  }
  // A directory opens, but it is no document, and its length reads as the largest
  // offset there is: refused, as the program refuses it. Pipes and devices are read.
  struct stat st;
  if (stat(files[0].c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::cerr << "cannot read " << files[0] << ": " << std::strerror(EISDIR) << std::endl;
    return 2;
  }
  const double start = cpu_seconds();
  IDManager ids;
  PlaceholderWrapper wrapper(0);
  CountingParser counting;
  Encoder* encoder = model ? new Encoder(wrapper, ids) : nullptr;
  ConverterMem* converter = model ? new ConverterMem(*encoder, properties) : nullptr;
  if (encoder) encoder->set_lexicographic(criteria, properties);
  const bool read = read_document(in, properties, converter ? static_cast<Parser&>(*converter) : counting);
  fflush(stdout);
  const double cpu = cpu_seconds() - start;
  printf("%s: %s read %s, %.3f s CPU, peak %ld KiB\n", files[0].c_str(),
         model ? "model" : "grammar", read ? "ok" : "failed", cpu, peak_kib());
  fflush(stdout);
  _exit(read ? 0 : 1);  // the model is not torn down, as in a run
}
