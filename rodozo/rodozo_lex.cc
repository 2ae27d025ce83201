#include "rodozo/rodozo_lex.hh"

#include <algorithm>
#include <iostream>
#include <mutex>

#include "engines/bmo_ext.hh"
#include "engines/wms_base.hh"
#include "util/run_control.hh"

using Minisat::lbool;
using Rodozo::Clauses;
using Rodozo::LitVec;
using Rodozo::RodozoWeighted;
using Rodozo::WeightedClauses;

// What the approximation phase is given: the hard clauses as the solved levels left them
// and the levels after those, as MiniSat clause objects made here and freed with it.
struct ApproxInputs {
  explicit ApproxInputs(uint64_t top) { ids.top_id = top; }
  ~ApproxInputs() {
    for (MSClause* c : hard) delete c;
    for (MSClauses& level : soft)
      for (MSClause* c : level) delete c;
  }
  ApproxInputs(const ApproxInputs&) = delete;
  ApproxInputs& operator=(const ApproxInputs&) = delete;

  IDManager ids;
  MSClauses hard;
  std::vector<MSClauses> soft;
  std::vector<MSWeights> weights;
};

// The approximation phase of the core-guided back end with every level it is given left
// to approximation: its exact phase solves nothing, and its algorithm objects only make
// SAT calls over hard clauses. Each model it publishes is published by the Rodozo driver
// too, where the signal path looks.
class RodozoApprox : public ApproxInputs, public BMOExt {
public:
  // The inputs are read once solve runs: they may be filled after construction.
  RodozoApprox(RodozoLex& lex, uint64_t top, const EngineOptions& options)
      : ApproxInputs(top), BMOExt(ids, hard, soft, weights, options), lex(&lex) {}

  void publish_model() override {
    BMOExt::publish_model();
    lex->publish_bits(model_bits);
  }

private:
  RodozoLex* lex;
};

namespace {

MSClause* ms_clause_of_codes(const LitVec& codes) {
  MSClause* c = new MSClause();
  c->capacity(static_cast<int>(codes.size()));
  for (int32_t code : codes) c->push_(Minisat::toLit(code));
  return c;
}

}  // namespace

void copy_soft(const RodozoWeighted& solver, Clauses& hard) {
  for (size_t i = 0; i < solver.soft_clauses.size(); ++i) {
    const int32_t selector = solver.selectors[i];
    LitVec clause;
    clause.reserve(solver.soft_clauses[i].second.size());
    for (int32_t l : solver.soft_clauses[i].second)
      if (Rodozo::lit_var(l) != selector) clause.push_back(l);
    hard.push_back(std::move(clause));
  }
}

void copy_to(const Clauses& source, Clauses& destination) {
  destination.insert(destination.end(), source.begin(), source.end());
}

void RodozoLevel::level_model(uint64_t nvars, std::vector<bool>& bits) const {
  Rodozo::Model values;
  solver.get_model_original(values);
  bits.assign(nvars + 1, false);
  for (uint64_t v = 1; v <= nvars && v < static_cast<uint64_t>(values.size()); ++v)
    bits[v] = values[static_cast<int>(v)] == l_True;
}

RodozoLex::RodozoLex(int n, const Clauses& hard, const std::vector<WeightedClauses>& level_soft,
                     const EngineOptions& options)
    : LexDriver(static_cast<uint64_t>(n), false),
      nvars(n),
      top(n),
      options(options),
      hard_clauses(&hard),
      level_soft_clauses(&level_soft) {}

RodozoLex::~RodozoLex() = default;

void RodozoLex::publish_model() {
  auto held = std::make_unique<HeldModel>();
  held->model.assign(static_cast<size_t>(nvars) + 1, 0);
  for (int32_t v = 1; v <= nvars; ++v) {
    const bool value = static_cast<size_t>(v) < model_bits.size() && model_bits[v];
    held->model[v] = signed_lit(static_cast<ULINT>(v), !value);
  }
  // The exact phase publishes the model of level current_level once it is solved; the
  // approximation's models prove no level beyond those solved before it.
  const uint64_t n = level_soft_clauses->size();
  held->proven_levels = std::min(stop_reported.load() ? current_level : current_level + 1, n);
  // Earlier models stay allocated: a signal handler may still be reading one.
  level_models.push_back(std::move(held));
  published.store(level_models.back().get(), std::memory_order_release);
}

namespace {

// The weight of the clauses that the model (entry v: +v or -v) falsifies, saturating.
int64_t cost_under(const WeightedClauses& clauses, const std::vector<LINT>& model) {
  int64_t cost = 0;
  for (const auto& clause : clauses) {
    bool satisfied = false;
    for (int32_t code : clause.second) {
      const ULINT v = code_var(static_cast<ULINT>(code));
      const bool negative = (code & 1) != 0;
      satisfied = v < model.size() && (model[v] > 0) != negative;
      if (satisfied) break;
    }
    if (!satisfied && __builtin_add_overflow(cost, clause.first, &cost)) cost = INT64_MAX;
  }
  return cost;
}

}  // namespace

void RodozoLex::write_unproven_levels(std::ostream& out) const {
  const HeldModel* held = published.load(std::memory_order_acquire);
  const uint64_t n = level_soft_clauses->size();
  // Without a model the caller prints FAIL, which claims nothing.
  if (held == nullptr || held->proven_levels >= n || stop_reported.load()) return;
  out << "c interrupted!\n";
  for (uint64_t l = held->proven_levels; l < n; ++l)
    out << "s APPROX CALCULATED\no " << cost_under((*level_soft_clauses)[l], held->model) << '\n';
}

LevelAlgorithm& RodozoLex::start_level(uint64_t k) {
  level.reset();  // the previous level's solver is done with: free it first
  level.reset(new RodozoLevel(top, hard, (*level_soft_clauses)[k]));
  configure(level->solver);
  // The search starts from the state the later levels prefer (for most criteria the
  // installation as it is), the more important ones winning.
  LitVec& hints = level->solver.phase_hints;
  for (uint64_t j = level_soft_clauses->size(); j-- > k + 1;)
    for (const auto& c : (*level_soft_clauses)[j])
      if (c.second.size() == 1) hints.push_back(c.second[0]);
  return *level;
}

LevelAlgorithm& RodozoLex::start_without_levels() {
  level.reset();
  level.reset(new RodozoLevel(top, hard, WeightedClauses()));
  configure(level->solver);
  return *level;
}

void RodozoLex::configure(RodozoWeighted& solver) {
  solver.verbose = options.verbosity != 0;
  if (has_deadline()) solver.time_limit.set_deadline(deadline);
}

bool RodozoLex::level_time_left() { return !has_deadline() || cpu_seconds() < deadline; }

void RodozoLex::publish_bits(const std::vector<bool>& bits) {
  model_bits = bits;
  publish_model();
}

// Fix the level: each core's relaxation literals sit under an at-most-one, so a model of
// the new hard clauses costs at most the sum of the core minima, the optimum.
void RodozoLex::fix_level(uint64_t, LevelAlgorithm&) {
  const RodozoWeighted& solver = level->solver;
  hard.clear();
  copy_soft(solver, hard);
  copy_to(solver.hard_clauses, hard);
  top = solver.top;
}

// The budget is counted from here, as the core-guided driver counts it from its solve.
bool RodozoLex::solve() {
  if (has_deadline()) deadline = cpu_seconds() + options.timeout_exact;
  hard = *hard_clauses;

  const uint64_t n = level_soft_clauses->size();
  uint8_t result;
  if (n == 0) {
    result = solve_without_levels();
  } else {
    result = solve_levels(0, n);
    // A level not started for want of time is stopped as surely as one interrupted.
    if (result == MS_TRUE && current_level < n) result = MS_UNDEF;
  }
  if (result == MS_UNDEF) {
    {
      std::lock_guard<std::recursive_mutex> hold(standard_output_lock());
      write_output("c interrupted!\n");
      stop_reported.store(true);
    }
    // As in the core-guided modes: without levels there is nothing to approximate.
    if (n > 0 && !options.use_pellix_lib) {
      approximate();
      return status.load() == MS_TRUE;
    }
  }
  status.store(result);
  return result == MS_TRUE;
}

void RodozoLex::approximate() {
  EngineOptions approx_options = options;
  // Every core-guided mode makes a SAT call over hard clauses alike.
  approx_options.mode = EngineMode::msu1;
  approx_options.approx_levels = -1;
  level.reset();  // the stopped level's solver and its copy of the clauses
  approximation.reset(new RodozoApprox(*this, static_cast<uint64_t>(top), approx_options));
  RodozoApprox& approx = *approximation;
  approx.hard.reserve(hard.size());
  for (const LitVec& c : hard) approx.hard.push_back(ms_clause_of_codes(c));
  Clauses().swap(hard);
  for (uint64_t k = current_level; k < level_soft_clauses->size(); ++k) {
    approx.soft.emplace_back();
    approx.weights.emplace_back();
    for (const auto& c : (*level_soft_clauses)[k]) {
      approx.soft.back().push_back(ms_clause_of_codes(c.second));
      approx.weights.back().push_back(c.first);
    }
  }
  approx.solve();
  status.store(approx.status.load());
}
