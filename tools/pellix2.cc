// pellix2: enumerates minimal correction sets (MCSes) of the soft clauses of a weighted
// partial MaxSAT formula, on MiniSat.
//
//   pellix2 [-T secs] [-n count] [-h] FILE
//
// FILE is DIMACS "p cnf" (every clause hard) or "p wcnf NV NC TOP" (a clause whose weight
// is at least TOP is hard; without TOP every clause is soft). Each MCS found is printed
// at once as "c MCS: " followed by the 1-based positions of its clauses in the file and a
// closing 0, until every MCS is enumerated, the wall-clock limit of -T runs out, or
// -n sets were printed. Nothing is printed when the hard clauses are unsatisfiable.
//
// The enumeration is the classic grow-and-block scheme: a model of the hard clauses
// (plus the blocking clauses) is grown to a maximal satisfiable subset by trying each
// remaining soft clause in turn, heaviest first so that cheap sets tend to come first;
// the complement is an MCS, and the clause "at least one of these is satisfied" blocks it
// and every superset of it. Since the last model of a grow satisfies every clause it
// kept, and each blocking clause forces one of its clauses to be satisfied, every grown
// set is an MCS of the original formula, and no set is printed twice.
#include <minisat/core/Solver.h>

#include <sys/time.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Minisat::lbool;
using Minisat::Lit;
using Minisat::mkLit;

const char* const kUsage = "usage: pellix2 [-T secs] [-n count] [-h] FILE\n";

[[noreturn]] void fail(int code, const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "pellix2: %s\n", message.c_str());
  std::exit(code);
}

double wall_seconds() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return tv.tv_sec + tv.tv_usec / 1e6;
}

// MiniSat's tables grow with the highest variable number, and a header (or one literal)
// may name any number up to the format's bound: sized by those numbers, a file of one
// clause could take gigabytes. So the variables that occur in the clauses are numbered
// densely from 0, in increasing order of their numbers in the file (MiniSat sees them in
// the file's order), and the header's counts size nothing.
class DenseVariables {
public:
  // `vars`: the variable of every literal of the file, in any order, repeats allowed.
  explicit DenseVariables(std::vector<int> vars) {
    int highest = 0;
    for (int v : vars) highest = std::max(highest, v);
    if (static_cast<size_t>(highest) <= 4 * vars.size()) {
      // A table by number, as long as it stays within a few times the literals read.
      rank_.assign(static_cast<size_t>(highest) + 1, 0);
      for (int v : vars) rank_[v] = 1;
      for (int& r : rank_) r = r ? count_++ : -1;
    } else {
      std::sort(vars.begin(), vars.end());
      vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
      sparse_ = std::move(vars);
      count_ = static_cast<int>(sparse_.size());
    }
  }

  int count() const { return count_; }

  // The dense number of a variable that occurs in the file.
  int operator[](int var) const {
    if (!rank_.empty()) {
      assert(rank_[var] >= 0);
      return rank_[var];
    }
    assert(std::binary_search(sparse_.begin(), sparse_.end(), var));
    return static_cast<int>(std::lower_bound(sparse_.begin(), sparse_.end(), var) - sparse_.begin());
  }

private:
  std::vector<int> rank_;    // by variable number: its dense number, -1 where it does not occur
  std::vector<int> sparse_;  // otherwise the variables that occur, in increasing order
  int count_ = 0;
};

struct Formula {
  std::vector<std::vector<long long>> hard;
  struct Soft {
    std::vector<long long> lits;
    long long weight;
    unsigned long long position;  // 1-based position in the file
  };
  std::vector<Soft> soft;
};

[[noreturn]] void bad_input(const std::string& what) { fail(1, what); }

long long to_number(const std::string& tok, const char* what) {
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(tok.c_str(), &end, 10);
  if (tok.empty() || *end != '\0' || errno == ERANGE)
    bad_input(std::string("bad ") + what + " '" + tok + "'");
  return v;
}

std::vector<std::string> split_blanks(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    size_t j = i;
    while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// Comment lines ("c ...") may stand anywhere; the header is the first other line; the
// clauses follow as numbers that may run across lines, each clause closed by 0.
Formula read_formula(const char* path) {
  FILE* f = std::fopen(path, "r");
  if (!f) fail(1, std::string("cannot open '") + path + "': " + std::strerror(errno));
  std::string text;
  char buf[1 << 16];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
  std::fclose(f);

  Formula fm;
  bool have_header = false, weighted = false;
  long long declared_clauses = 0;
  long long top = LLONG_MAX;  // "p wcnf" without a top weight: every clause is soft
  std::vector<long long> lits;
  long long weight = 0;
  bool need_weight = false, open = false;
  unsigned long long position = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(pos, eol - pos);
    pos = eol + 1;
    std::vector<std::string> toks = split_blanks(line);
    if (toks.empty() || toks[0][0] == 'c') continue;
    if (!have_header) {
      if (toks[0] != "p" || toks.size() < 4 || (toks[1] != "cnf" && toks[1] != "wcnf") ||
          toks.size() > (toks[1] == "wcnf" ? 5u : 4u))
        bad_input("missing or bad 'p cnf' / 'p wcnf' header");
      weighted = toks[1] == "wcnf";
      // The counts are checked, never trusted: neither sizes a table.
      const long long declared_vars = to_number(toks[2], "variable count");
      declared_clauses = to_number(toks[3], "clause count");
      if (declared_vars < 0 || declared_clauses < 0) bad_input("negative count in the header");
      if (toks.size() == 5) {
        top = to_number(toks[4], "top weight");
        if (top < 1) bad_input("top weight below 1");
      }
      have_header = true;
      need_weight = weighted;
      continue;
    }
    for (const std::string& tok : toks) {
      long long v = to_number(tok, "number");
      if (need_weight) {
        if (v < 1) bad_input("clause weight below 1");
        weight = v;
        need_weight = false;
        open = true;
        continue;
      }
      open = true;
      if (v == 0) {
        ++position;
        if (!weighted || weight >= top) fm.hard.push_back(lits);
        else fm.soft.push_back({lits, weight, position});
        lits.clear();
        open = false;
        need_weight = weighted;
        continue;
      }
      if (v == LLONG_MIN || std::llabs(v) >= INT_MAX / 2) bad_input("literal out of range");
      lits.push_back(v);
    }
  }
  if (!have_header) bad_input("missing 'p cnf' or 'p wcnf' header");
  if (open) bad_input("last clause without its closing 0");
  if (static_cast<long long>(position) != declared_clauses)
    std::fprintf(stderr, "pellix2: warning: header declares %lld clauses, file holds %llu\n",
                 declared_clauses, position);
  return fm;
}

class Enumerator {
public:
  Enumerator(const Formula& fm, double deadline, long long max_sets)
      : fm_(fm), vars_(variables_of(fm)), deadline_(deadline), max_sets_(max_sets) {}

  void run() {
    while (solver_.nVars() < vars_.count()) solver_.newVar();
    for (const auto& c : fm_.hard)
      if (!add(c, Minisat::lit_Undef)) return;  // hard clauses unsatisfiable
    // One selector per soft clause: selector true enforces the clause.
    for (const auto& s : fm_.soft) {
      Lit sel = mkLit(solver_.newVar());
      selectors_.push_back(sel);
      add(s.lits, ~sel);
    }
    order_.resize(fm_.soft.size());
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(),
                     [&](size_t a, size_t b) { return fm_.soft[a].weight > fm_.soft[b].weight; });

    Minisat::vec<Lit> none;
    long long printed = 0;
    while (printed < max_sets_) {
      lbool r = solve(none);
      if (r != l_True) return;  // all sets enumerated, or out of time
      std::vector<size_t> mcs;
      if (!grow(mcs)) return;
      print(mcs);
      ++printed;
      if (mcs.empty()) return;  // the whole formula is satisfiable: the only MCS is empty
      Minisat::vec<Lit> block;
      for (size_t i : mcs) block.push(selectors_[i]);
      if (!solver_.addClause_(block)) return;
    }
  }

private:
  static DenseVariables variables_of(const Formula& fm) {
    std::vector<int> vars;
    for (const auto& c : fm.hard)
      for (long long l : c) vars.push_back(static_cast<int>(std::llabs(l)));
    for (const auto& s : fm.soft)
      for (long long l : s.lits) vars.push_back(static_cast<int>(std::llabs(l)));
    return DenseVariables(std::move(vars));
  }

  Lit literal(long long l) const { return mkLit(vars_[static_cast<int>(std::llabs(l))], l < 0); }

  bool add(const std::vector<long long>& lits, Lit extra) {
    Minisat::vec<Lit> c;
    for (long long l : lits) c.push(literal(l));
    if (extra != Minisat::lit_Undef) c.push(extra);
    return solver_.addClause_(c);
  }

  // One SAT call under the wall-clock deadline. MiniSat's search runs in slices of a
  // bounded number of conflicts so that the deadline is checked between them; learnt
  // clauses survive from slice to slice.
  lbool solve(const Minisat::vec<Lit>& assumptions) {
    for (;;) {
      if (deadline_ > 0 && wall_seconds() >= deadline_) return l_Undef;
      solver_.setConfBudget(2000);
      solver_.setPropBudget(20000000);
      lbool r = solver_.solveLimited(assumptions);
      if (r != l_Undef) return r;
    }
  }

  bool satisfied(size_t i) const {
    for (long long l : fm_.soft[i].lits)
      if (solver_.modelValue(literal(l)) == l_True) return true;
    return false;
  }

  // Grows the current model to a maximal satisfiable subset; `mcs` gets the rest, in
  // file order. False when the deadline cut the grow short.
  bool grow(std::vector<size_t>& mcs) {
    const size_t n = fm_.soft.size();
    std::vector<char> in_mss(n, 0), in_mcs(n, 0);
    Minisat::vec<Lit> assumptions;
    auto absorb_model = [&]() {
      for (size_t i = 0; i < n; ++i)
        if (!in_mss[i] && !in_mcs[i] && satisfied(i)) {
          in_mss[i] = 1;
          assumptions.push(selectors_[i]);
        }
    };
    absorb_model();
    for (size_t i : order_) {
      if (in_mss[i] || in_mcs[i]) continue;
      assumptions.push(selectors_[i]);
      lbool r = solve(assumptions);
      assumptions.pop();
      if (r == l_Undef) return false;
      if (r == l_True) absorb_model();
      else in_mcs[i] = 1;
    }
    mcs.clear();
    for (size_t i = 0; i < n; ++i)
      if (!in_mss[i]) mcs.push_back(i);
    return true;
  }

  void print(const std::vector<size_t>& mcs) {
    std::string line = "c MCS: ";
    for (size_t i : mcs) line += std::to_string(fm_.soft[i].position) + " ";
    line += "0\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);  // the caller may stop us at any moment: every set counts
  }

  const Formula& fm_;
  const DenseVariables vars_;
  double deadline_;
  long long max_sets_;
  Minisat::Solver solver_;
  std::vector<Lit> selectors_;
  std::vector<size_t> order_;
};

long long positive_number(const char* text, const char* option) {
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (*text == '\0' || *end != '\0' || errno == ERANGE || v < 0)
    fail(2, std::string("bad value '") + text + "' for " + option + "\n" + kUsage);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  const double start = wall_seconds();
  long long seconds = 0;
  long long max_sets = LLONG_MAX;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "-T" || a == "-n") {
      if (i + 1 >= argc) fail(2, "option " + a + " needs a value\n" + kUsage);
      long long v = positive_number(argv[++i], a.c_str());
      if (a == "-T") seconds = v;
      else max_sets = v;
    } else if (a.size() > 1 && a[0] == '-') {
      fail(2, "unknown option '" + a + "'\n" + kUsage);
    } else {
      if (path) fail(2, std::string("more than one input file\n") + kUsage);
      path = argv[i];
    }
  }
  if (!path) fail(2, std::string("no input file\n") + kUsage);

  Formula fm = read_formula(path);
  // -T 0 (or no -T) means no limit.
  Enumerator en(fm, seconds > 0 ? start + static_cast<double>(seconds) : 0.0, max_sets);
  en.run();
  std::fflush(stdout);
  return 0;
}
