#include "engines/lex_driver.hh"
#include "util/run_control.hh"

#include <cassert>
#include <iostream>
#include <string>

void LexDriver::publish_model() {
  // Built whole before it becomes visible: the signal thread never sees a partial model.
  published_store.emplace_back(new std::vector<bool>(model_bits));
  published_bits.store(published_store.back().get());
}

void LexDriver::publish(const LevelAlgorithm& algorithm) {
  algorithm.level_model(model_vars, model_bits);
  publish_model();
}

namespace {

const char* status_text(LexDriver::Status status) {
  switch (status) {
    case LexDriver::Status::optimum_found: return "s OPTIMUM FOUND\n";
    case LexDriver::Status::approx_calculated: return "s APPROX CALCULATED\n";
    case LexDriver::Status::approx_found: return "s APPROX FOUND\n";
    case LexDriver::Status::approx_not_found: return "s APPROX NOT FOUND\n";
    case LexDriver::Status::optimum_not_found: return "s OPTIMUM NOT FOUND\n";
    case LexDriver::Status::unsatisfiable: return "s UNSATISFIABLE\n";
  }
  assert(false && "every status has its line");
  return "";
}

}  // namespace

void LexDriver::write_status(Status status) { write_output(status_text(status)); }

void LexDriver::write_status(Status status, LINT cost) {
  write_output(std::string(status_text(status)) + "o " + std::to_string(cost) + "\n");
}

uint8_t LexDriver::solve_without_levels() {
  LevelAlgorithm& algorithm = start_without_levels();
  const uint8_t status = algorithm.solve();
  if (status == MS_TRUE) publish(algorithm);
  return status;
}

uint8_t LexDriver::solve_levels(uint64_t first, uint64_t last) {
  assert(first <= last);
  for (uint64_t k = first; k < last; ++k) {
    current_level = k;
    if (!level_time_left()) return MS_TRUE;
    LevelAlgorithm& algorithm = start_level(k);
    const uint8_t status = algorithm.solve();
    if (status != MS_TRUE) return status;
    // Published at once: a signal from here on prints this level's model (a model of the
    // hard clauses) instead of nothing.
    publish(algorithm);
    if (print_status)
      write_status(algorithm.proven_optimal() ? Status::optimum_found : Status::approx_calculated,
                   algorithm.level_cost());
    fix_level(k, algorithm);
  }
  current_level = last;
  return MS_TRUE;
}
