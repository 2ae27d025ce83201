// Writing the simplified formula: DIMACS text or BCNF words, and the variable map that
// relates the written variable numbers to the solver's variables.
#include <sys/resource.h>

#include <cstring>

#include "pbtrans/simp/simp_solver.hh"
#include "util/run_control.hh"

namespace pbt {
namespace Simp {

//=================================================================================================
// BCNF: "BCNF", the byte-order word 0x01020304, the variable count and the clause count,
// then chunks. A chunk is its length L, its clauses (literal count, then the literals), and
// -1 at word L. The header is written last, when the counts are known.

BcnfWriter::BcnfWriter(const char* file_name) : name(file_name) {
  // Opened for a later seek as well: the destructor goes back to word 0 to fill in the header.
  out = fopen(file_name, "w+b");
  if (out == nullptr) {
    fprintf(stderr, "ERROR! Could not open file for writing: %s\n", file_name);
    end_run(2);
  }
  // Four zero words keep the header's place until the counts are known, so the first chunk starts
  // at word 4.
  int zeros[4] = {0, 0, 0, 0};
  writeWords(zeros, 4);
  chunk = (int*)xmalloc(sizeof(int) * (size_t)chunk_words);
}

void BcnfWriter::writeWords(const int* words, size_t n) {
  if (fwrite(words, sizeof(int), n, out) != n) {
    fprintf(stderr, "ERROR! Could not write file: %s\n", name);
    end_run(2);
  }
}

// Word 0 takes the length L and word L the closing -1, so L + 1 words go out. Clauses (a b) and
// (c) give L = 6: the length, 2, a, b, 1, c, then -1 at word 6. chunk_used restarts at 1 because
// word 0 stays reserved for the length.
void BcnfWriter::writeChunk() {
  chunk[0] = chunk_used;
  chunk[chunk_used] = -1;
  writeWords(chunk, (size_t)chunk_used + 1);
  chunk_used = 1;
}

void BcnfWriter::addClause(const vec<Lit>& ps) {
  int n = ps.size();
  clause_count++;
  // The header's variable count is the highest variable met plus one, so it follows from the
  // clauses alone.
  for (int i = 0; i < n; i++)
    if (var(ps[i]) + 1 > var_count) var_count = var(ps[i]) + 1;
  // Written out first when the clause, its count and the closing -1 might not fit. A clause too
  // long for the whole buffer passes this test too, so the pending clauses go out before it and
  // the order is kept.
  if (chunk_used + n + 3 > chunk_words - 1) writeChunk();
  if (1 + n + 2 > chunk_words) {
    // Longer than the buffer: a chunk of its own, written straight from the clause.
    int head[2] = {n + 2, n};
    // The -1 lands at word n + 2, the length given in head[0]. For n = 5 the head is 7 and 5, the
    // literals fill words 2 to 6, and -1 is word 7.
    int tail = -1;
    writeWords(head, 2);
    for (int i = 0; i < n; i++) {
      int code = toInt(ps[i]);
      writeWords(&code, 1);
    }
    writeWords(&tail, 1);
    return;
  }
  chunk[chunk_used++] = n;
  for (int i = 0; i < n; i++) chunk[chunk_used++] = toInt(ps[i]);
}

// The output is complete only after this has run. The last chunk is written even when it holds no
// clause, as the length 1 and -1. fflush comes before rewind because rewind returns no error.
BcnfWriter::~BcnfWriter() {
  writeChunk();
  xfree(chunk);
  if (fflush(out) != 0) {
    fprintf(stderr, "ERROR! Could not write file: %s\n", name);
    end_run(2);
  }
  rewind(out);
  int header[4];
  memcpy(&header[0], "BCNF", 4);
  header[1] = 0x01020304;
  header[2] = var_count;
  header[3] = clause_count;
  writeWords(header, 4);
  if (fclose(out) != 0) {
    fprintf(stderr, "ERROR! Could not write file: %s\n", name);
    end_run(2);
  }
}

//=================================================================================================

void Solver::buildVarMap(vec<int>& map, int& mapped) const {
  // Variables without a number get -1 and leave no gap. With v1 eliminated and v0 and v2 in use,
  // the map is 0, -1, 1 and mapped is 2.
  map.clear();
  mapped = 0;
  for (Var v = 0; v < nVars(); v++) {
    bool occurs = occSize(Lit(v)) > 0 || occSize(~Lit(v)) > 0;
    map.push(!eliminated_vars[v] && occurs ? mapped++ : -1);
  }
}

// Appends to out without clearing it. Literals keep the solver's own numbering, not that of
// buildVarMap.
void Solver::exportClauses(vec<vec<Lit>>& out) const {
  for (int i = 0; i < problem_clauses.size(); i++) {
    Clause c = problem_clauses[i];
    if (c == Clause_NULL) continue;
    out.push();
    for (int k = 0; k < c->size(); k++) out.last().push((*c)[k]);
  }
}

namespace {

// Buffered data can fail as late as the final flush, so the result of the close counts as much as
// earlier stream errors. stdout is flushed but stays open.
void checkedClose(FILE* f, const char* file_name) {
  bool bad = ferror(f) != 0;
  if (f == stdout) {
    bad = fflush(f) != 0 || bad;
  } else {
    bad = fclose(f) != 0 || bad;
  }
  if (bad) {
    fprintf(stderr, "ERROR! Could not write output file: %s\n", file_name);
    end_run(1);
  }
}

FILE* openOutput(const char* file_name) {
  FILE* f = strcmp(file_name, "-") == 0 ? stdout : fopen(file_name, "wb");
  if (f == nullptr) {
    fprintf(stderr, "ERROR! Could not open output file: %s\n", file_name);
    end_run(1);
  }
  return f;
}

}  // namespace

// Ends the process with code 0 once all is written, so control does not come back to the caller.
void Solver::writeSimplified() {
  vec<int> map;
  int mapped;
  buildVarMap(map, mapped);
  if (verbosity > 0) {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    reportf("==============================================================================\n");
    reportf("Result  :   #vars: %d   #clauses: %d   #literals: %d\n", mapped, nProblemClauses(), problem_literal_count);
    reportf("CPU time:   %g s\n", (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec / 1e6);
    reportf("==============================================================================\n");
  }
  const char* file_name = output_file != nullptr ? output_file : "pre-simplified.cnf";
  size_t len = strlen(file_name);
  // The length test keeps the pointer inside the name. The name "-" fails it, so stdout gets
  // DIMACS text.
  if (len > 4 && strcmp(file_name + len - 5, ".bcnf") == 0) {
    BcnfWriter* w = new BcnfWriter(file_name);
    vec<Lit> ps;
    for (int i = 0; i < problem_clauses.size(); i++) {
      Clause c = problem_clauses[i];
      if (c == Clause_NULL) continue;
      ps.clear();
      for (int k = 0; k < c->size(); k++) ps.push(Lit(map[var((*c)[k])], sign((*c)[k])));
      w->addClause(ps);
    }
    delete w;
  } else {
    FILE* f = openOutput(file_name);
    fprintf(f, "p cnf %d %d\n", mapped, nProblemClauses());
    fprintf(f, "c\n");
    fprintf(f, "c   #vars: %d   #clauses: %d   #literals: %d\n", mapped, nProblemClauses(), problem_literal_count);
    fprintf(f, "c\n");
    for (int i = 0; i < problem_clauses.size(); i++) {
      Clause c = problem_clauses[i];
      if (c == Clause_NULL) continue;
      for (int k = 0; k < c->size(); k++)
        fprintf(f, "%s%d ", sign((*c)[k]) ? "-" : "", map[var((*c)[k])] + 1);
      fprintf(f, "0\n");
    }
    checkedClose(f, file_name);
  }
  if (varmap_file != nullptr) {
    FILE* f = openOutput(varmap_file);
    // Three lines, each closed by 0: the solver's variable count, the assigned variables as signed
    // numbers, and the variables that were written. In the last line the k-th entry is the
    // solver's number, counted from 1, of written variable k.
    fprintf(f, "%d 0\n", nVars());
    const char* sep = "";
    for (Var v = 0; v < nVars(); v++)
      if (!eliminated_vars[v] && assignment[v] != l_Undef) {
        fprintf(f, "%s%s%d", sep, assignment[v] == l_False ? "-" : "", v + 1);
        sep = " ";
      }
    fprintf(f, " 0\n");
    sep = "";
    for (Var v = 0; v < nVars(); v++)
      if (map[v] >= 0) {
        fprintf(f, "%s%d", sep, v + 1);
        sep = " ";
      }
    fprintf(f, " 0\n");
    checkedClose(f, varmap_file);
  }
  flushRecords();
  end_run(0);
}

}  // namespace Simp
}  // namespace pbt
