#include "engines/bmo_wrap.hh"

#include <algorithm>
#include <iostream>

#include "engines/bmo_sat4j.hh"
#include "util/run_control.hh"

BMOWrapper::BMOWrapper(IDManager& id_manager, const EngineOptions& options)
    : id_manager(&id_manager), options(options) {}

BMOWrapper::~BMOWrapper() {
  // The driver first: its algorithm object still points at the clause objects.
  bmo_solver.store(nullptr);
  driver_owner.reset();
  for (MSClause* c : hard_clauses) delete c;
  hard_clauses.clear();
  hard_set.clear_direct();
  for (MSClauses& level : level_soft_clauses)
    for (MSClause* c : level) delete c;
}

void BMOWrapper::set_level_count(XLINT n) {
  level_count = n;
  if (n < level_soft_clauses.size())
    for (std::size_t l = n; l < level_soft_clauses.size(); ++l)
      for (MSClause* c : level_soft_clauses[l]) delete c;
  level_soft_clauses.resize(n);
  level_weights.resize(n);
}

// The base has normalised the literals already.
void BMOWrapper::_output_clause(LitVector& literals) { hard_set.create_normalised_clause(literals); }

void BMOWrapper::_output_binary_clause(LINT l1, LINT l2) { hard_set.create_binary_clause(l1, l2); }

void BMOWrapper::_output_unary_clause(LINT l) { hard_set.create_unit_clause(l); }

void BMOWrapper::add_soft(MSClause* clause, XLINT level, LINT weight) {
  level_soft_clauses[level].push_back(clause);
  level_weights[level].push_back(weight);
}

void BMOWrapper::_output_weighted_clause(LitVector& literals, XLINT level, LINT weight) {
  MSClause* clause = new MSClause();
  for (LINT l : literals) clause->push(to_ms_lit(l));
  add_soft(clause, level, weight);
}

void BMOWrapper::_output_unary_weighted_clause(LINT l, XLINT level, LINT weight) {
  MSClause* clause = new MSClause();
  clause->push(to_ms_lit(l));
  add_soft(clause, level, weight);
}

void BMOWrapper::_output_binary_weighted_clause(LINT l1, LINT l2, XLINT level, LINT weight) {
  MSClause* clause = new MSClause();
  clause->push(to_ms_lit(l1));
  clause->push(to_ms_lit(l2));
  add_soft(clause, level, weight);
}

void BMOWrapper::prepare_hard_clause(BasicClause& clause) {
  MSClause* c = new MSClause();
  for (LINT l : clause.lits) c->push(to_ms_lit(l));
  hard_clauses.push_back(c);
}

void BMOWrapper::prepare_hard_clauses() {
  hard_clauses.clear();
  hard_clauses.reserve(hard_set.size());
  // Creation order, in every run: it is the same from run to run, unlike the set's address
  // order, and it keeps the clauses of one package next to each other in the oracle, whose
  // propagation then meets far fewer cache misses on a large document.
  for (BasicClause* c : hard_set.sorted_by_id()) prepare_hard_clause(*c);
}

bool BMOWrapper::solve() {
  prepare_hard_clauses();
  if (mode_row(options.mode).driver == ModeDriver::sat4j)
    driver_owner.reset(new BMOSat4j(*id_manager, hard_clauses, level_soft_clauses, level_weights, options));
  else
    driver_owner.reset(new BMOExt(*id_manager, hard_clauses, level_soft_clauses, level_weights, options));
  // Visible before it runs, so a signal meanwhile finds it (and no model yet).
  bmo_solver.store(driver_owner.get());
  return driver_owner->solve();
}

bool BMOWrapper::has_solution() {
  BMOSolv* driver = bmo_solver.load();
  // Every published model satisfies the hard clauses, whatever the driver is doing now
  // (a later level or the approximation may be running with the status undecided).
  if (driver == nullptr) return false;
  const std::vector<bool>* bits = driver->published_model();
  return bits != nullptr && !bits->empty();
}

std::vector<LINT>& BMOWrapper::get_model() {
  model.clear();
  BMOSolv* driver = bmo_solver.load();
  const std::vector<bool>* bits = driver == nullptr ? nullptr : driver->published_model();
  if (bits == nullptr) return model;
  model.resize(bits->size());
  for (std::size_t i = 0; i < bits->size(); ++i)
    model[i] = signed_lit(i, !(*bits)[i]);
  return model;
}

bool BMOWrapper::solve_stopped() {
  BMOSolv* driver = bmo_solver.load();
  return driver != nullptr && driver->status.load() == MS_UNDEF;
}
