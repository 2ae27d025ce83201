// Conversion of the stored constraints into formulas, and their clausification into the
// backend. The strategy opt_convert picks decision diagrams, sorters or adders; the mixed
// strategy tries them in that order, each within a node budget scaled from the adders'
// size, so a constraint whose diagram or sorter would blow up falls back to adders, whose
// size stays linear in the total number of coefficient bits.
#include <cmath>

#include "pbtrans/pb_clausify.hh"
#include "pbtrans/pb_convert.hh"

namespace pbt {

namespace {

int budget(int adder_cost, double factor) {
  double b = std::floor((double)adder_cost * factor);
  return b >= (double)INT32_MAX ? INT32_MAX : b < 0 ? 0 : (int)b;
}

}  // namespace

void convertConstraint(Linear& c, vec<Formula>& out) {
  Formula f = _undef_;
  switch (opt_convert) {
    case CONVERT_BDD:
      f = convertToBdd(c, INT32_MAX);
      break;
    case CONVERT_SORTERS:
      f = buildConstraint(c, INT32_MAX);
      break;
    case CONVERT_ADDERS:
      break;
    default: {
      int adder_cost = estimatedAdderCost(c);
      f = convertToBdd(c, budget(adder_cost, opt_bdd_thres));
      if (f == _undef_) f = buildConstraint(c, budget(adder_cost, opt_sort_thres));
      break;
    }
  }
  if (f == _undef_)
    linearAddition(c, out);
  else
    out.push(f);
}

bool PbSolver::convertPbs(bool first_call) {
  if (first_call) {
    findIntervals();
    if (!rewriteAlmostClauses()) {
      consistent = false;
      return false;
    }
  }
  vec<Formula> converted;
  int first_node = FEnv::nodeCount();
  for (int i = 0; i < constraints.size(); i++) {
    if (constraints[i] == nullptr) continue;
    convertConstraint(*constraints[i], converted);
    if (!consistent) return false;
  }
  constraints.clear();
  constraint_memory.clear();
  clausify(backend, converted, first_node);
  return consistent;
}

}  // namespace pbt
