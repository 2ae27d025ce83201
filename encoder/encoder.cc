// Encoder state, package intake, universe slicing, the encoding driver and the solution
// output.
#include "encoder/encoder.hh"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <cassert>
#include <exception>
#include <functional>
#include <iostream>

#include "encoder/printer.hh"
#include "util/run_control.hh"

namespace {

double read_cpu_time() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
}

// Slicing and the not-removed closure follow dependencies recursively; on a real
// archive the recursion is tens of thousands of frames deep, so the encoding runs on a
// thread whose stack is reserved large (only the touched pages are ever committed).
// The visiting order stays exactly that of the recursion.
void run_on_large_stack(const std::function<void()>& body) {
  struct Job {
    const std::function<void()>* body;
    std::exception_ptr error;
  } job{&body, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, size_t(1) << 30);
  pthread_t thread;
  auto trampoline = [](void* p) -> void* {
    Job* j = static_cast<Job*>(p);
    try {
      (*j->body)();
    } catch (...) {
      j->error = std::current_exception();
    }
    return nullptr;
  };
  int rc = pthread_create(&thread, &attr, trampoline, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    body();
    return;
  }
  pthread_join(thread, nullptr);
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace

Encoder::Encoder(SolverWrapper<void*>& solver, IDManager& id_manager)
    : solver(solver),
      id_manager(id_manager),
      package_version_variables(id_manager),
      feature_variables(id_manager),
      interval_variables(id_manager),
      units_by_name(ArenaAllocator<std::pair<const Name, UnitList>>(unit_nodes_)),
      not_removed(needed_units_by_name, provided) {
  solver.init();
}

Encoder::~Encoder() {}

// ---------------------------------------------------------------- intake

void Encoder::add_unit(InstallableUnit* unit) {
  // Most names have a handful of versions: their list is the cheapest place to find a
  // repeat. The versions of a name with many go into unit_keys_ as well, so a document
  // of one name in many versions costs no quadratic search.
  UnitList& same_name = units_by_name[unit->name];
  bool repeated = false;
  if (same_name.size() < kFewVersions) {
    for (const InstallableUnit* u : same_name) repeated |= u->version == unit->version;
  } else {
    if (same_name.size() == kFewVersions)
      for (const InstallableUnit* u : same_name) unit_keys_.insert(PackageVersion(u->name, u->version), 0);
    repeated = !unit_keys_.insert(PackageVersion(unit->name, unit->version), 0);
  }
  if (repeated) {
    std::cerr << "Error in the input: package " << unit->name << " version " << unit->version
              << " is described by more than one stanza." << std::endl;
    end_run(1);
  }
  unit->needed = false;
  same_name.push_back(unit);
  handle_provides(unit);
  handle_keep(unit);
}

void Encoder::handle_provides(InstallableUnit* unit) {
  for (const PackageVersion& pv : unit->provides) {
    provided.record(pv, unit);
  }
}

void Encoder::handle_keep(InstallableUnit* unit) {
  if (!unit->installed) return;
  switch (unit->keep) {
    case KEEP_VERSION:
      keep_requests.push_back(PackageVersions(unit->name, version_operators::EQUAL, unit->version));
      break;
    case KEEP_PACKAGE:
      keep_requests.push_back(PackageVersions(unit->name, version_operators::NONE, 0));
      break;
    case KEEP_FEATURE:
      for (const PackageVersion& pv : unit->provides)
        install_requests.insert(pv.version != 0
                                    ? PackageVersions(pv.name, version_operators::EQUAL, pv.version)
                                    : PackageVersions(pv.name, version_operators::NONE, 0));
      break;
    default:
      break;
  }
}

void Encoder::expect_bytes(size_t bytes) {
  // Reserved room that stays unused costs address space, not memory: it is generous.
  provided.reserve(bytes / 64, bytes / 64);
}

void Encoder::add_install(const std::vector<PackageVersions>& list) {
  for (const PackageVersions& p : list) install_requests.insert(p);
}

void Encoder::add_remove(const std::vector<PackageVersions>& list) {
  remove_requests.insert(remove_requests.end(), list.begin(), list.end());
}

void Encoder::add_upgrade(const std::vector<PackageVersions>& list) {
  upgrade_requests.insert(upgrade_requests.end(), list.begin(), list.end());
}

void Encoder::set_lexicographic(const std::vector<Objective>& criteria, const PropertyNames& properties) {
  objectives.insert(objectives.end(), criteria.begin(), criteria.end());
  size_count_ = properties.sizes.size();
  attr_count_ = properties.attrs.size();
  recommends_enabled = false;
  latest_needed = false;
  for (const Objective& o : objectives) {
    if (o.function == UNSAT_RECOMMENDS && !o.sign) recommends_enabled = true;
    if (o.function == NOT_UP_TO_DATE && !o.sign) latest_needed = true;
  }
}

// A package whose name other units provide satisfies constraints on that name like a
// provider of (name, its version): CUDF matches a constraint against the package's own
// name and version as well as against the features it provides. Recording it as such
// makes the feature variables of the name cover the package itself, so every
// dependency, conflict and request on the name reaches it. A unit of version 0 (outside
// CUDF's versions) is left out: as a provider of (name, 0) it would satisfy every
// constraint on the name.
void Encoder::add_own_provides() {
  for (auto& entry : units_by_name) {
    if (!is_provided(entry.first)) continue;
    for (InstallableUnit* unit : entry.second) {
      if (unit->version == 0) continue;
      PackageVersion own(unit->name, unit->version);
      unit->provides.push_back(own);
      provided.record(own, unit);
    }
  }
}

// ---------------------------------------------------------------- queries

uint32_t Encoder::get_package_version_variable(const PackageVersion& pv) const {
  unsigned id = 0;
  return package_version_variables.find_variable(pv, id) ? id : 0;
}

uint32_t Encoder::get_feature_variable(const PackageVersion& pv) const {
  unsigned id = 0;
  return feature_variables.find_variable(pv, id) ? id : 0;
}

bool Encoder::find_latest_installed_version_in_original_problem(const Name& name,
                                                                unsigned& version) const {
  unsigned best = 0;
  if (provided.count(name)) {
    for (uint32_t v : provided.find(name)) {
      if (v == 0 || v <= best) continue;
      for (const InstallableUnit* u : provided.providers(PackageVersion(name, v)))
        if (u->installed) {
          best = v;
          break;
        }
    }
  } else {
    auto uit = units_by_name.find(name);
    if (uit != units_by_name.end())
      for (const InstallableUnit* u : uit->second)
        if (u->installed && u->version > best) best = u->version;
  }
  if (best == 0) return false;
  version = best;
  return true;
}

bool Encoder::latest_installed_feature_version(const Name& name, unsigned& version) const {
  auto it = feature_versions.find(name);
  if (it == feature_versions.end()) return false;
  for (auto v = it->second.rbegin(); v != it->second.rend(); ++v) {
    for (const InstallableUnit* u : provided.providers(PackageVersion(name, *v)))
      if (u->installed) {
        version = *v;
        return true;
      }
  }
  return false;
}

void Encoder::add_providers(const PackageVersion& pv, VariableSet& out) const {
  for (const InstallableUnit* u : provided.providers(pv))
    if (u->needed) out.insert(u->var);
}

void Encoder::add_providers(const PackageVersions& pvs, VariableSet& out) const {
  add_providers(PackageVersion(pvs.name, 0), out);
  auto it = feature_versions.find(pvs.name);
  if (it == feature_versions.end()) return;
  for (uint32_t v : it->second)
    if (version_operators::evaluate(v, pvs.op, pvs.version))
      add_providers(PackageVersion(pvs.name, v), out);
}

void Encoder::refine_upgrade_request() {
  for (PackageVersions& r : upgrade_requests) {
    if (r.op != version_operators::NONE) continue;
    unsigned v;
    if (find_latest_installed_version_in_original_problem(r.name, v))
      r = PackageVersions(r.name, version_operators::GREATER_EQUAL, v);
  }
}

// ---------------------------------------------------------------- slicing

void Encoder::need(InstallableUnit* unit) {
  if (unit->needed) return;
  if (needed_count > static_cast<uint32_t>(needed_limit)) return;
  ++needed_count;
  unit->needed = true;
  unit->complete();
  assert(unit->lists_source == nullptr);
  unit->var = package_version_variables.add_variable(PackageVersion(unit->name, unit->version));
  assert(unit->var != 0);
  needed_units_by_name[unit->name].push_back(unit);
  need(unit->depends);
  if (recommends_enabled) need(unit->recommends);
  if (latest_needed) need_latest(unit->name);
}

void Encoder::need(const PackageFormula& formula) {
  for (const PackageVersionsList* conjunct : formula)
    for (const PackageVersions& alt : *conjunct) need(alt);
}

void Encoder::need(const PackageVersions& pvs) {
  if (is_provided(pvs.name))
    need_features(pvs.name, pvs.op, pvs.version);
  else
    need_packages(pvs.name, pvs.op, pvs.version);
}

void Encoder::need_packages(const Name& name, version_operators::Operator op, unsigned version) {
  auto it = units_by_name.find(name);
  if (it == units_by_name.end()) return;
  for (InstallableUnit* u : it->second)
    if (version_operators::evaluate(u->version, op, version)) need(u);
}

void Encoder::need_features(const Name& name, version_operators::Operator op, unsigned version) {
  need_feature(PackageVersion(name, 0));
  // need_feature never adds to the provides, so the set stays valid while we walk it.
  for (uint32_t w : provided.set_of(name))
    if (version_operators::evaluate(w, op, version)) need_feature(PackageVersion(name, w));
}

void Encoder::need_feature(const PackageVersion& pv) {
  if (needed_features.count(pv)) return;
  const UnitRange prov = provided.providers(pv);
  if (prov.empty()) return;
  needed_features.insert(pv);
  feature_variables.add_variable(pv);
  record_version(feature_versions, pv.name, pv.version);
  for (InstallableUnit* u : prov) need(u);
}

void Encoder::need_latest(const Name& name) {
  auto it = units_by_name.find(name);
  if (it == units_by_name.end()) return;
  InstallableUnit* best = nullptr;
  for (InstallableUnit* u : it->second)
    if (u->version != 0 && (!best || u->version > best->version)) best = u;
  if (best) need(best);
}

const Objective* Encoder::first_with_set(PACKAGE_SET set) const {
  for (const Objective& o : objectives)
    if (o.set == set) return &o;
  return nullptr;
}

void Encoder::slice_changed() {
  const Objective* o = first_with_set(CHANGED);
  if (!o) return;
  for (auto& entry : units_by_name)
    for (InstallableUnit* u : entry.second)
      if (o->sign ? !u->installed : u->installed) need(u);
}

void Encoder::slice_up() {
  const Objective* o = first_with_set(UP);
  if (!o) return;
  for (auto& entry : units_by_name) {
    bool any = false;
    uint32_t w = 0;
    for (const InstallableUnit* u : entry.second)
      if (u->installed && (!any || u->version > w)) {
        any = true;
        w = u->version;
      }
    if (!any) continue;
    highest_installed[entry.first] = w;
    if (o->sign)
      for (InstallableUnit* u : entry.second)
        if (u->version > w) need(u);
  }
}

void Encoder::slice_down() {
  const Objective* o = first_with_set(DOWN);
  if (!o) return;
  for (auto& entry : units_by_name) {
    bool any = false;
    uint32_t w = 0;
    for (const InstallableUnit* u : entry.second)
      if (u->installed && (!any || u->version < w)) {
        any = true;
        w = u->version;
      }
    if (!any) continue;
    lowest_installed[entry.first] = w;
    if (o->sign)
      for (InstallableUnit* u : entry.second)
        if (u->version < w) need(u);
  }
}

// A unit outside the slice is not installed in the answer, and an installed one is
// thereby removed. That loses nothing only where no level rewards installing (or keeping)
// such a unit; the steps above cover the first criterion of a package set as COUNT weighs
// it. Here every criterion over a package set is followed with its own weights: a
// negative size under "-", or a positive one under "+", makes being in the set a reward,
// and the units (or, for REMOVED, the names) that a level rewards are needed. "+"
// NOT_UP_TO_DATE rewards an older version of any name, "+" UNSAT_RECOMMENDS any unit with
// recommends. Under "-" criteria whose sizes are never negative this needs nothing more.
void Encoder::slice_rewards() {
  for (const Objective& o : objectives) {
    if (o.set == SOLUTION && o.sign && o.function == NOT_UP_TO_DATE) {
      // All versions, the latest among them, so that the encoding's latest is the name's.
      for (auto& entry : units_by_name)
        if (entry.second.size() > 1) need_packages(entry.first, version_operators::NONE, 0);
      continue;
    }
    if (o.set == SOLUTION && o.sign && o.function == UNSAT_RECOMMENDS) {
      for (auto& entry : units_by_name)
        for (InstallableUnit* u : entry.second) {
          u->complete();
          if (!u->recommends.empty()) need(u);
        }
      continue;
    }
    if (o.function != COUNT && o.function != SUM) continue;  // slice_measures
    // The sign of what being in the set adds to the level's cost: the unit's measure
    // (1, or its size under SUM), negated for "+".
    auto cost_sign = [&](const InstallableUnit* u) {
      const int64_t m = o.function == SUM ? size_of(u, o.size_index) : 1;
      const int s = (m > 0) - (m < 0);
      return o.sign ? -s : s;
    };
    for (auto& entry : units_by_name) {
      const UnitList& units = entry.second;
      const bool any_installed =
          std::any_of(units.begin(), units.end(), [](const InstallableUnit* u) { return u->installed; });
      switch (o.set) {
        case SOLUTION:
          for (InstallableUnit* u : units)
            if (cost_sign(u) < 0) need(u);
          break;
        case NEW:
          if (!any_installed)
            for (InstallableUnit* u : units)
              if (cost_sign(u) < 0) need(u);
          break;
        case UP: {
          auto h = highest_installed.find(entry.first);
          if (h != highest_installed.end())
            for (InstallableUnit* u : units)
              if (u->version > h->second && cost_sign(u) < 0) need(u);
          break;
        }
        case DOWN: {
          auto l = lowest_installed.find(entry.first);
          if (l != lowest_installed.end())
            for (InstallableUnit* u : units)
              if (u->version < l->second && cost_sign(u) < 0) need(u);
          break;
        }
        case CHANGED:
          // Left out, an installed unit changes and one that is not installed does not.
          for (InstallableUnit* u : units)
            if (u->installed ? cost_sign(u) > 0 : cost_sign(u) < 0) need(u);
          break;
        case REMOVED: {
          if (!any_installed) break;
          // The name's weight is that of all its installed units (only its sign matters
          // here, so a sum past 64 bits does not end the run in the slice).
          __int128 t = 0;
          for (const InstallableUnit* u : units)
            if (u->installed) t += o.function == SUM ? size_of(u, o.size_index) : 1;
          if (o.sign ? t < 0 : t > 0) need_packages(entry.first, version_operators::NONE, 0);
          break;
        }
      }
    }
  }
}

void Encoder::slice() {
  for (const PackageVersions& r : upgrade_requests) need(r);
  for (const PackageVersions& r : install_requests) need(r);
  for (const PackageVersions& r : keep_requests) need_packages(r.name, r.op, r.version);
  const Objective* removed = first_with_set(REMOVED);
  if (removed && !removed->sign)
    for (auto& entry : units_by_name)
      if (std::any_of(entry.second.begin(), entry.second.end(),
                      [](const InstallableUnit* u) { return u->installed; }))
        need_packages(entry.first, version_operators::NONE, 0);
  const Objective* fresh_set = first_with_set(NEW);
  if (fresh_set && fresh_set->sign)
    for (auto& entry : units_by_name)
      if (std::none_of(entry.second.begin(), entry.second.end(),
                       [](const InstallableUnit* u) { return u->installed; }))
        need_packages(entry.first, version_operators::NONE, 0);
  slice_changed();
  slice_up();
  slice_down();
  slice_rewards();
  slice_measures();
  // Every feature version a needed unit provides gets a variable, so the provides
  // clauses and the candidate lists see it even when nothing depends on it.
  for (auto& entry : needed_units_by_name)
    for (const InstallableUnit* u : entry.second)
      for (const PackageVersion& pv : u->provides) {
        unsigned id;
        if (needed_features.count(pv) || feature_variables.find_variable(pv, id)) continue;
        feature_variables.add_variable(pv);
        record_version(feature_versions, pv.name, pv.version);
      }
}

// ---------------------------------------------------------------- driver

void Encoder::encode() {
  run_on_large_stack([this] { encode_body(); });
}

void Encoder::encode_body() {
  add_own_provides();
  refine_upgrade_request();
  slice();
  solver.set_top(1);
  solver.set_level_count(objectives.size());
  for (auto& entry : needed_units_by_name)
    std::sort(entry.second.begin(), entry.second.end(), InstallableUnitCmp());
  for (auto& entry : feature_versions) std::sort(entry.second.begin(), entry.second.end());
  encode_universe_and_requests();
  encode_lexicographic();
  if (not_removed_enabled) assert_not_removed();
  process_interval_variables();
}

void Encoder::encode_universe_and_requests() {
  encode_provides();
  for (auto& entry : needed_units_by_name)
    for (const InstallableUnit* u : entry.second) encode(u);
  for (const PackageVersions& r : install_requests) {
    LitVector clause;
    request_to_clause(r, clause);
    solver.output_clause(clause);
    if (not_removed_enabled && !is_provided(r.name)) not_removed.add(r.name);
  }
  // A kept package must stay itself: its own units are the only candidates, even where
  // other units provide its name.
  for (const PackageVersions& r : keep_requests) {
    LitVector clause;
    if (r.op == version_operators::EQUAL) {
      LINT var = get_package_version_variable(PackageVersion(r.name, r.version));
      if (var) clause.push_back(var);
    } else {
      require_up_to_clause(package_candidates(r.name), 0, clause);
    }
    solver.output_clause(clause);
    if (not_removed_enabled) not_removed.add(r.name);
  }
  encode_upgrade();
  encode_request_remove();
}

bool Encoder::solution() {
  if (!solving_enabled) {
    std::cerr << "not solving" << std::endl;
    solver.dump(std::cerr);  // a diagnostic: standard output carries only the answer
    return false;
  }
  if (check_mode) {
    std::cerr << "not solving,cs" << std::endl;
    check_solution();
    return false;
  }
  std::cerr << "# solving " << std::endl;
  double t0 = read_cpu_time();
  bool result = solver.solve();
  double t1 = read_cpu_time();
  std::cerr << "# solving time: " << t1 << "--" << t0 << "s" << std::endl;
  // The chosen installation is the program's answer: it is printed on every run, not
  // only when the back end asks for it.
  print_solution(solver.solve_stopped() ? Ending::INTERRUPTED : Ending::FINISHED);
  return result;
}

void Encoder::print_solution(Ending ending) {
  std::lock_guard<std::recursive_mutex> lock(standard_output_lock());
  write_solution(ending);
}

void Encoder::write_solution(Ending ending) {
  if (solution_printed) return;
  solution_printed = true;
  std::ostream& out = output_stream ? *output_stream : std::cout;
  std::cerr << "# sol printing (" << read_cpu_time() << ")" << std::endl;
  // A wrapper reports a model only once solve has produced one, which is after encode
  // has finished filling the tables read below.
  if (solver.has_solution()) {
    // Taken before the first line: a failure to allocate it leaves no block begun.
    const std::vector<LINT>& model = solver.get_model();
    // So is the buffer the block goes through (a few large writes, not one per field).
    TextBuffer block(out);
    block.append("# beginning of solution from zizuza2\n");
    if (print_valuation_enabled) {
      print_valuation(std::cerr, model);
      std::cerr << "\nVorared min unsat: " << solver.get_min_unsat_cost() << std::endl;
    }
    for (auto& entry : needed_units_by_name)
      for (const InstallableUnit* u : entry.second)
        if (u->var < model.size() && model[u->var] > 0) {
          block.append("package: ");
          block.append(u->name.view());
          block.append("\nversion: ");
          block.append(uint64_t{u->version});
          block.append("\ninstalled: true\n\n");
        }
    block.append("# end of solution from zizuza2\n");
    block.flush();
  } else {
    std::cerr << "no solution" << std::endl;
    out << "FAIL\n";
    // Only a solve that ran to its end knows that there is no solution.
    if (ending == Ending::FINISHED) out << "no solution (UNSAT)\n";
    if (ending == Ending::INTERRUPTED) out << "interrupted before a solution was found\n";
  }
  std::cerr.flush();
  out.flush();
  std::cerr << "# sol printed" << std::endl;
}
