// Model extension: a second, plain solver gets the value of every variable that has one and
// every clause elimination wrote to the eliminated-clause file; its model is the model.
#include <sys/resource.h>

#include "pbtrans/simp/simp_solver.hh"

namespace pbt {
namespace Simp {

namespace {
double userCpuTime() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec / 1e6;
}
}  // namespace

void Solver::extendModel() {
  if (verbosity > 0) {
    reportf("==============================================================================\n");
    reportf("(current CPU-time: %g s)\n", userCpuTime());
  }
  Solver* s = new Solver(occ_Disabled, nullptr);
  s->reserveVars(nVars());
  for (Var v = 0; v < nVars(); v++) {
    s->newVar(true);
    if (!eliminated_vars[v] && assignment[v] != l_Undef) s->addUnit(Lit(v, assignment[v] == l_False));
  }

  const char* file_name = elim_file_name ? elim_file_name : "(named file)";
  flushRecords();
  // The whole file in one read; it holds whole records only.
  if (fseek(elim_file, 0, SEEK_END) != 0) file_error("Could not read the eliminated-clause file", file_name);
  long bytes = ftell(elim_file);
  if (bytes < 0) file_error("Could not read the eliminated-clause file", file_name);
  rewind(elim_file);
  vec<int> words;
  words.growTo((int)(bytes / (long)sizeof(int)));
  if (fread(words.begin(), sizeof(int), (size_t)words.size(), elim_file) != (size_t)words.size())
    file_error("Could not read the eliminated-clause file", file_name);
  bool failed = false;
  vec<Lit> ps;
  for (int at = 0; at < words.size();) {
    int n = words[at++];
    // A record cut short is a lost clause: the model could not be trusted.
    if (n < 0 || n > words.size() - at || bytes % (long)sizeof(int) != 0)
      internal_error("the eliminated-clause file holds a truncated record");
    ps.clear();
    for (int i = 0; i < n; i++) ps.push(Lit::fromInt(words[at + i]));
    at += n;
    s->addClause(ps);
    if (!s->consistent) {
      reportf("PANIC! False clause read back: ");
      fputs("{", stdout);
      for (int i = 0; i < n; i++)
        printf(" %sx%d:%c", sign(ps[i]) ? "~" : "", var(ps[i]), name(s->value(ps[i])));
      fputs(" }\n", stdout);
      fflush(stdout);
      failed = true;
    }
  }
  if (bytes % (long)sizeof(int) != 0) internal_error("the eliminated-clause file holds a truncated record");
  if (ferror(elim_file)) file_error("Could not read the eliminated-clause file", file_name);
  if (fflush(elim_file) != 0) file_error("Could not write the eliminated-clause file", file_name);
  // Later records go after the ones just read.
  if (fseek(elim_file, 0, SEEK_END) != 0) file_error("Could not read the eliminated-clause file", file_name);

  // An extension that fails means the simplification lost information: no model at all is
  // better than a wrong one.
  if (failed || !s->solve()) {
    delete s;
    internal_error("the model of the simplified formula does not extend to the eliminated variables");
  }
  model.clear(true);
  s->model.copyTo(model);
  delete s;
}

}  // namespace Simp
}  // namespace pbt
