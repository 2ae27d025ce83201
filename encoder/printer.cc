#include "encoder/printer.hh"

std::string Printer::print_literal(LINT literal) const { return std::to_string(literal); }

void Printer::print_solution(const std::vector<LINT>& model, std::ostream& out, bool named) const {
  for (size_t v = 1; v < model.size(); ++v) {
    const LINT literal = signed_lit(v, model[v] < 0);
    if (v > 1) out << ' ';
    if (named) out << print_literal(literal);
    else out << literal;
  }
}

void Printer::print(const LitVector& literals, std::ostream& out, bool named) const {
  for (size_t i = 0; i < literals.size(); ++i) {
    if (i > 0) out << ' ';
    if (named) out << print_literal(literals[i]);
    else out << literals[i];
  }
}

std::ostream& Printer::print(const BasicClause* clause, std::ostream& out, bool named) const {
  for (LINT literal : clause->cl_lits()) {
    if (named) out << print_literal(literal);
    else out << literal;
    out << ' ';
  }
  return out << '0';
}
