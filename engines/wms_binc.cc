#include "engines/wms_binc.hh"
#include "util/run_control.hh"

#include <algorithm>
#include <cassert>
#include <iostream>
#include <string>

WBinC::WBinC(MSClauses& hard, MSClauses& soft, MSWeights& weights, IDManager& ids,
             double time_limit, bool disj_cores_first, bool use_ratio_, bool deterministic,
             bool rel_polar, bool verbose)
    : WMSU3(hard, soft, weights, ids, time_limit, disj_cores_first, deterministic, rel_polar,
            verbose),
      ub(top_weight),
      use_ratio(use_ratio_) {}

WBinC::~WBinC() {}

// The disjoint cores run the base's unweighted loop when the core phases are off: each
// core needs at least one falsified clause of its own, so their number is a cost below
// which no model lies.
// Otherwise (every weighted level, and the unweighted ones unless unweighted_phases is
// off) the core phases of WMSU3 give the search both ends: their bound is a cost below
// which no model lies, and their best model is saved as the first upper end.
uint8_t WBinC::solve() {
  uint8_t r = search();
  publish_bound();
  return r;
}

uint8_t WBinC::search() {
  take_top_level_unit_cores();
  lb = std::max(lb, fixed_cost);
  if (phased()) {
    uint8_t r = exhaust_cores();
    if (r != MS_TRUE || (cost == best_cost && !translated_bound())) return r;
    lb = cost;
    ub = best_cost;
    first.best_model.copyTo(saved_model);
    saved_cost = ub;
    has_saved_model = true;
    if (start_bound() == MS_UNDEF) return sat_state.load();
    // The second phase may have raised the lower end and found a better model.
    lb = std::max(lb, cost);
    if (best_cost < ub) {
      ub = best_cost;
      saved_model.clear();
      best_model.copyTo(saved_model);
      saved_cost = ub;
    }
  }
  if (disj_cores_first && !phased()) {
    WMSAlgo::solve_loop(false);
    if (sat_state.load() != MS_TRUE) return sat_state.load();
    lb = cost;
  }
  solve_loop(true);
  return sat_state.load();
}

bool WBinC::relax_unsat_core_() { return relax_new_core_clauses(); }

bool WBinC::process_unsat_core(bool) {
  if (!core_found()) return false;
  ++core_count;
  if (relax_unsat_core_()) return true;
  if (!probing) return false;
  // Every clause of the core was relaxed: the probe proved that the relaxation variables
  // of any model weigh more than the probe cost, so at least the next subset sum.
  lb = std::max(lb, next_cost_above(cost));
  return true;
}

LINT WBinC::get_updated_midcost() {
  double r = use_ratio ? static_cast<double>(unsat_calls) / (unsat_calls + sat_calls) : 0.5;
  LINT c = static_cast<LINT>(static_cast<double>(lb) + static_cast<double>(ub - lb) * r);
  // Below lb every cost is known to be too small, and no cost is negative; ub is had.
  LINT lo = std::max<LINT>(lb, 0), hi = ub - 1;
  return std::min(std::max(c, lo), hi);
}

LINT WBinC::get_assignment_cost() {
  const Minisat::vec<Minisat::lbool>& model = sat_oracle->model;
  LINT sum = fixed_cost;
  for (std::size_t i = 0; i < relax_vars.size(); ++i) {
    LINT v = relax_vars[i];
    if (v < static_cast<LINT>(model.size()) &&
        Minisat::toInt(model[static_cast<int>(v)]) == MS_TRUE)
      sum += relax_weights[i];
  }
  return sum;
}

void WBinC::save_sat_state() {
  saved_model.clear();
  sat_oracle->model.copyTo(saved_model);
  saved_cost = cost;
  has_saved_model = true;
}

// The bound that stays for the later levels covers every relaxation variable, with the
// optimum as bound: the bound of the best probe would allow its own, possibly larger,
// probe cost.
void WBinC::restore_sat_state() {
  cost = ub;
  bound_unsat_cores(true);
  keep_bound();
  sat_oracle->model.clear();
  saved_model.copyTo(sat_oracle->model);
}

void WBinC::solve_loop(bool) {
  probing = true;
  while (ub > std::max<LINT>(lb, 0)) {
    cost = get_updated_midcost();
    // The progress line is written whole once the call has answered.
    std::string line;
    if (verbose) {
      std::string text = std::to_string(cost);
      if (static_cast<int32_t>(text.size()) < cost_width) text.resize(cost_width, ' ');
      line = "c current cost: " + text + ";";
    }
    bound_unsat_cores(true);
    refresh_oracle();
    uint8_t result = ask_bounded();
    if (result == MS_TRUE) {
      // The model's own cost: its relaxation variables may be true over satisfied clauses.
      ub = std::min(get_assignment_cost(), model_cost());
      // The bound holds the relaxation variables' weight to the probe cost.
      assert(ub <= cost);
      note_model(ub);
      save_sat_state();
      ++sat_calls;
      if (verbose) write_output(line + " UB: " + std::to_string(ub) + "\n");
    } else if (result == MS_FALSE) {
      calc_unsat_core();
      if (!process_unsat_core(false)) return;
      ++unsat_calls;
      if (verbose)
        write_output(line + " LB: " + std::to_string(lb) + "; core size: " + std::to_string(unsat_core.size()) + "\n");
    } else {
      return;
    }
  }
  if (!has_saved_model) {
    // lb reached top_weight: not even every soft clause falsified gives a model.
    sat_state.store(MS_FALSE);
    return;
  }
  restore_sat_state();
  sat_state.store(MS_TRUE);
  if (verbose) write_output("c solving loop finished; current cost: " + std::to_string(cost) + "\n");
}
