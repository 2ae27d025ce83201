#include "engines/lex_driver.hh"
#include "util/run_control.hh"

#include <cassert>
#include <iostream>

void LexDriver::publish_model() {
  // Built whole before it becomes visible: the signal thread never sees a partial model.
  published_store.emplace_back(new std::vector<bool>(model_bits));
  published_bits.store(published_store.back().get());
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
    algorithm.level_model(model_vars, model_bits);
    publish_model();
    // Both lines in one write: a signal's solution block never comes between them.
    if (print_status)
      write_output(std::string(algorithm.proven_optimal() ? "s OPTIMUM FOUND" : "s APPROX CALCULATED") +
                   "\no " + std::to_string(algorithm.level_cost()) + "\n");
    fix_level(k, algorithm);
  }
  current_level = last;
  return MS_TRUE;
}
