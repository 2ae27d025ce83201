// One level of soft clauses per criterion. With the sign "-" the cost of a level counts
// what the criterion measures, with "+" what it does not measure.
#include <iostream>
#include <string>
#include <unordered_map>

#include "encoder/encoder.hh"
#include "util/run_control.hh"

void Encoder::soft(LINT lit, XLINT level, LINT weight) {
  solver.output_unary_weighted_clause(lit, level, weight);
}

void Encoder::soft(LINT a, LINT b, XLINT level, LINT weight) {
  solver.output_binary_weighted_clause(a, b, level, weight);
}

namespace {

// Sizes come from the document: a sum or a negation that a 64-bit weight cannot hold
// ends the run instead of wrapping.
int64_t add_size(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) fail_weight_overflow();
  return r;
}

int64_t negated_size(int64_t s) {
  if (s == INT64_MIN) fail_weight_overflow();
  return -s;
}

}  // namespace

int64_t Encoder::size_of(const InstallableUnit* u, int64_t size) const {
  if (!u->sizes || size < 0 || static_cast<size_t>(size) >= size_count_) return 0;
  return u->sizes[size];
}

void Encoder::unit_rule(const InstallableUnit* u, XLINT level, bool sign, AGGREGATE_FUNCTION f,
                        int64_t size) {
  const LINT p = u->var;
  if (f != SUM) {
    soft(sign ? p : -p, level, 1);
    return;
  }
  int64_t s = size_of(u, size);
  if (s > 0) soft(sign ? p : -p, level, s);
  if (s < 0) soft(sign ? -p : p, level, negated_size(s));
}

void Encoder::encode_lexicographic() {
  for (size_t i = 0; i < objectives.size(); ++i) {
    const Objective& o = objectives[i];
    const XLINT level = i;
    const int64_t size = o.function == SUM ? o.size_index : -1;
    switch (o.set) {
      case SOLUTION:
        if (o.function == COUNT || o.function == SUM)
          encode_solution_set(level, o.sign, o.function, size);
        else if (o.function == ALIGNED)
          encode_solution_aligned(level, o.attr_index1, o.attr_index2);
        else if (o.function == UNSAT_RECOMMENDS)
          encode_unsat_recommends(level, o.sign);
        else if (o.function == NOT_UP_TO_DATE)
          encode_not_up_to_date(level, o.sign);
        break;
      case CHANGED: encode_changed(level, o.sign, o.function, size); break;
      case NEW: encode_new(level, o.sign, o.function, size); break;
      case REMOVED: encode_removed(level, o.sign, o.function, size); break;
      case UP: encode_up(level, o.sign, o.function, size); break;
      case DOWN: encode_down(level, o.sign, o.function, size); break;
    }
  }
}

void Encoder::encode_solution_set(XLINT level, bool sign, AGGREGATE_FUNCTION f, int64_t size) {
  for (auto& entry : needed_units_by_name)
    for (const InstallableUnit* u : entry.second) unit_rule(u, level, sign, f, size);
}

void Encoder::encode_changed(XLINT level, bool sign, AGGREGATE_FUNCTION f, int64_t size) {
  for (auto& entry : needed_units_by_name)
    for (const InstallableUnit* u : entry.second) {
      const LINT p = u->var;
      const LINT l = (sign ? !u->installed : u->installed) ? p : -p;
      if (f != SUM) {
        soft(l, level, 1);
        continue;
      }
      int64_t s = size_of(u, size);
      if (s > 0) soft(l, level, s);
      if (s < 0) soft(-l, level, negated_size(s));
    }
}

// A name is new when none of its units is installed in the input, needed or not: a
// package that was installed is never new, even where the slice left its installed
// version out.
void Encoder::encode_new(XLINT level, bool sign, AGGREGATE_FUNCTION f, int64_t size) {
  for (auto& entry : needed_units_by_name) {
    bool installed = false;
    auto all = units_by_name.find(entry.first);
    if (all != units_by_name.end())
      for (const InstallableUnit* u : all->second) installed = installed || u->installed;
    if (installed) continue;
    for (const InstallableUnit* u : entry.second) unit_rule(u, level, sign, f, size);
  }
}

// The weight t of a name is that of all its installed units, needed or not: a unit left
// out of the slice goes with the name. The level costs |t| when the name is removed if the
// criterion weighs against removing it ("-" with t > 0, "+" with t < 0), otherwise when
// the name stays; the soft clause sits on a literal that only the other case can make
// true: "some version stays" (RU) or "no version stays" (DU).
void Encoder::encode_removed(XLINT level, bool sign, AGGREGATE_FUNCTION f, int64_t size) {
  if (f != COUNT && f != SUM) return;
  for (auto& entry : needed_units_by_name) {
    const Name& n = entry.first;
    const UnitList& units = entry.second;
    int64_t t = 0;
    auto all = units_by_name.find(n);
    if (all != units_by_name.end())
      for (const InstallableUnit* u : all->second) {
        if (!u->installed) continue;
        t = add_size(t, f == COUNT ? 1 : size_of(u, size));
      }
    if (t == 0) continue;
    const bool keep = sign ? t < 0 : t > 0;  // true: the level costs |t| when the name is removed
    LINT c;
    if (!feature_mode(n)) {
      PackageVersion point(n, units.front()->version);
      c = keep ? interval_variables.get_require_up(point) : interval_variables.get_disable_up(point);
    } else {
      // The interval variables of a provided name range over its feature versions, not
      // over the package's own versions: define "some / no version of the package" here.
      c = fresh();
      if (keep) {
        LitVector clause{-c};
        for (const InstallableUnit* u : units) clause.push_back(u->var);
        solver.output_clause(clause);
      } else {
        for (const InstallableUnit* u : units) solver.output_binary_clause(-c, -static_cast<LINT>(u->var));
      }
    }
    soft(c, level, t > 0 ? t : negated_size(t));
  }
}

void Encoder::encode_up(XLINT level, bool sign, AGGREGATE_FUNCTION f, int64_t size) {
  for (auto& entry : needed_units_by_name) {
    auto h = highest_installed.find(entry.first);
    if (h == highest_installed.end()) continue;
    for (const InstallableUnit* u : entry.second)
      if (u->version > h->second) unit_rule(u, level, sign, f, size);
  }
}

void Encoder::encode_down(XLINT level, bool sign, AGGREGATE_FUNCTION f, int64_t size) {
  for (auto& entry : needed_units_by_name) {
    auto l = lowest_installed.find(entry.first);
    if (l == lowest_installed.end()) continue;
    for (const InstallableUnit* u : entry.second)
      if (u->version < l->second) unit_rule(u, level, sign, f, size);
  }
}

void Encoder::encode_solution_aligned(XLINT level, int64_t attr1, int64_t attr2) {
  struct SourceGroups {
    std::vector<std::string> seconds;  // distinct second values, in order of first use
    std::unordered_map<std::string, std::vector<LINT>> groups;
  };
  std::vector<std::string> firsts;  // in order of first use, for a fixed emission order
  std::unordered_map<std::string, SourceGroups> by_first;
  const size_t attr_count = attr_count_;
  for (auto& entry : needed_units_by_name)
    for (const InstallableUnit* u : entry.second) {
      // A unit without one of the two values cannot be grouped: it is reported and left
      // out, like one without attributes.
      const bool ok = u->attrs && attr1 >= 0 && attr2 >= 0 && static_cast<size_t>(attr1) < attr_count &&
                      static_cast<size_t>(attr2) < attr_count && u->attrs[attr1] && u->attrs[attr2];
      if (!ok) {
        std::cerr << "Package " << u->name << ": " << u->version << " does not have attributes"
                  << std::endl;
        continue;
      }
      std::string a1 = u->attrs[attr1], a2 = u->attrs[attr2];
      auto it = by_first.find(a1);
      if (it == by_first.end()) {
        firsts.push_back(a1);
        it = by_first.emplace(a1, SourceGroups()).first;
      }
      auto g = it->second.groups.find(a2);
      if (g == it->second.groups.end()) {
        it->second.seconds.push_back(a2);
        g = it->second.groups.emplace(a2, std::vector<LINT>()).first;
      }
      g->second.push_back(u->var);
    }
  for (const std::string& a1 : firsts) {
    SourceGroups& sg = by_first[a1];
    const size_t k = sg.seconds.size();
    if (k < 2) continue;
    std::vector<LINT> w;
    for (const std::string& a2 : sg.seconds) {
      const std::vector<LINT>& group = sg.groups[a2];
      LINT d;
      if (group.size() == 1) {
        d = group[0];
      } else {
        d = fresh();
        for (LINT x : group) solver.output_binary_clause(-x, d);
      }
      if (k != 2) {
        LINT y = fresh();
        soft(-d, y, level, 1);
        w.push_back(y);
      } else {
        w.push_back(d);
      }
    }
    if (k == 2) {
      soft(-w[0], -w[1], level, 1);
    } else {
      for (size_t i = 0; i < w.size(); ++i)
        for (size_t j = i + 1; j < w.size(); ++j) solver.output_binary_clause(-w[i], -w[j]);
    }
  }
}

void Encoder::encode_unsat_recommends(XLINT level, bool sign) {
  if (!sign) {
    for (LitVector& clause : recommend_clauses) {
      LitVector copy = clause;
      solver.output_weighted_clause(copy, level, 1);
    }
    return;
  }
  for (auto& entry : needed_units_by_name)
    for (const InstallableUnit* u : entry.second)
      for (const PackageVersionsList* conjunct : u->recommends) {
        LINT e = fresh();
        for (const PackageVersions& alt : *conjunct) {
          LitVector term;
          disable_to_term(alt, term);
          for (LINT l : term) solver.output_binary_clause(-e, l);
        }
        LINT f = fresh();
        solver.output_binary_clause(-f, e);
        solver.output_binary_clause(-f, static_cast<LINT>(u->var));
        soft(f, level, 1);
      }
}

void Encoder::encode_not_up_to_date(XLINT level, bool sign) {
  for (auto& entry : needed_units_by_name) {
    const UnitList& units = entry.second;
    if (units.size() < 2) continue;
    const LINT latest = units.back()->var;
    if (not_removed_enabled && not_removed.names.count(entry.first)) {
      // Some version stays installed: being up to date is installing the latest one.
      soft(sign ? -latest : latest, level, 1);
      continue;
    }
    LINT f = fresh();
    if (!sign) {
      for (size_t i = 0; i + 1 < units.size(); ++i)
        solver.output_binary_clause(-static_cast<LINT>(units[i]->var), f);
      soft(-f, latest, level, 1);
    } else {
      LitVector clause{-f};
      for (size_t i = 0; i + 1 < units.size(); ++i) clause.push_back(units[i]->var);
      solver.output_clause(clause);
      LINT h = fresh();
      solver.output_binary_clause(-h, f);
      solver.output_binary_clause(-h, -latest);
      soft(h, level, 1);
    }
  }
}
