#include "pbtrans/pb_cons.hh"

#include <sstream>

#include "pbtrans/pb_solver.hh"
#include "util/run_control.hh"

struct PbCons::Engine {
  pbt::PbSolver solver;
};

PbCons::PbCons() : engine(new Engine) {}

PbCons::~PbCons() {
  var_to_literal.clear();
  delete engine;
}

int PbCons::get_inequality_id(pb_inequality relation) {
  switch (relation) {
    case PB_LT: return -2;
    case PB_LE: return -1;
    case PB_EQ: return 0;
    case PB_GE: return 1;
    default: return 2;
  }
}

std::string PbCons::int_to_string(LINT value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

int PbCons::string_to_int(const std::string& text) {
  std::istringstream in(text);
  int value = 0;
  in >> value;
  return value;
}

void PbCons::add_pb_constraint(const LitVector& lits, const LitVector& coefs, LINT bound,
                               pb_inequality relation) {
  if (lits.size() != coefs.size()) {
    fprintf(stderr, "ERROR! Pseudo-Boolean constraint with %zu literals and %zu coefficients.\n",
            lits.size(), coefs.size());
    end_run(1);
  }
  int code = get_inequality_id(relation);
  pbt::PbSolver& s = engine->solver;
  pbt::vec<pbt::Lit> ps;
  pbt::vec<pbt::Int> cs;
  for (LINT l : lits) {
    std::string name = "x" + int_to_string(l);
    pbt::Var v = s.getVar(name.c_str());
    if ((size_t)v >= var_to_literal.size()) var_to_literal.resize((size_t)v + 1, 0);
    var_to_literal[(size_t)v] = l;
    ps.push(pbt::Lit(v));
  }
  for (LINT c : coefs) cs.push((pbt::Int)c);
  s.addConstr(ps, cs, (pbt::Int)bound, code);
}

bool PbCons::transform(ConvertT convert_kind) {
  try {
    return engine->solver.transform((pbt::ConvertT)convert_kind);
  } catch (pbt::Exception_IntOverflow& e) {
    // A digit of a sorter network beyond 32 bits: the translation can not be completed.
    fprintf(stderr, "ERROR! Integer overflow in the pseudo-Boolean translator (%s).\n",
            e.where != nullptr ? e.where : "?");
    pbt::xfree(e.where);
    end_run(1);
  }
}

void PbCons::export_clauses(uint64_t& top_id, std::vector<LitVector>& out) {
  pbt::Cdcl::Solver& db = *engine->solver.backend.cdcl_backend;
  db.simplifyDB();
  pbt::vec<pbt::Clause*> clauses;
  pbt::vec<pbt::Lit> units;
  db.exportClauses(clauses, units);

  var_to_literal.resize((size_t)db.nVars(), 0);
  auto program_literal = [&](pbt::Lit p) -> LINT {
    LINT& l = var_to_literal[(size_t)pbt::var(p)];
    if (l == 0) l = (LINT)++top_id;
    // l is the program literal the variable stands for, negative for a negated one, so
    // a negated translator literal negates it (not a variable and a sign).
    return pbt::sign(p) ? -l : l;
  };
  for (int i = 0; i < units.size(); i++) out.push_back(LitVector{program_literal(units[i])});
  for (int i = 0; i < clauses.size(); i++) {
    pbt::Clause& c = *clauses[i];
    LitVector cl;
    cl.reserve((size_t)c.size());
    for (int k = 0; k < c.size(); k++) cl.push_back(program_literal(c[k]));
    out.push_back(cl);
  }
  if (!db.consistent) out.push_back(LitVector());
}

void PbCons::normalise(LitVector& lits) {
  normalise_clause(lits);
  // Dropping repeats leaves as many sign changes between neighbours as the sorted
  // clause had, so the report is the same before and after.
  for (size_t i = 1; i < lits.size(); i++)
    if (lits[i] == -lits[i - 1]) fputs("Vacuously SAT cl: ", stderr);
}
