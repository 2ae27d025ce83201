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
  if (fseek(elim_file, 0, SEEK_END) != 0) file_error("Could not read the eliminated-clause file", file_name);
  long bytes = ftell(elim_file);
  if (bytes < 0) file_error("Could not read the eliminated-clause file", file_name);
  // A record cut short is a lost clause: the model could not be trusted.
  if (bytes % (long)sizeof(int) != 0) internal_error("the eliminated-clause file holds a truncated record");
  rewind(elim_file);
  bool failed = false;
  vec<Lit> ps;
  auto addRecord = [&]() {
    s->addClause(ps);
    if (!s->consistent) {
      reportf("PANIC! False clause read back: ");
      fputs("{", stdout);
      for (int i = 0; i < ps.size(); i++)
        printf(" %sx%d:%c", sign(ps[i]) ? "~" : "", var(ps[i]), name(s->value(ps[i])));
      fputs(" }\n", stdout);
      fflush(stdout);
      failed = true;
    }
  };
  // Read in pieces of a fixed size; a record may span two pieces.
  const long piece_words = 4096;
  vec<int> piece;
  piece.growTo((int)piece_words);
  int remaining = -1;  // literals of the current record still to come; -1: a count is next
  for (long left = bytes / (long)sizeof(int); left > 0;) {
    size_t want = (size_t)(left < piece_words ? left : piece_words);
    if (fread(piece.begin(), sizeof(int), want, elim_file) != want)
      file_error("Could not read the eliminated-clause file", file_name);
    left -= (long)want;
    for (size_t k = 0; k < want; k++) {
      if (remaining < 0) {
        remaining = piece[(int)k];
        if (remaining < 0) internal_error("the eliminated-clause file holds a truncated record");
        ps.clear();
      } else {
        ps.push(Lit::fromInt(piece[(int)k]));
        remaining--;
      }
      if (remaining == 0) {
        addRecord();
        remaining = -1;
      }
    }
  }
  if (remaining >= 0) internal_error("the eliminated-clause file holds a truncated record");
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
