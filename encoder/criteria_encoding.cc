// One level of soft clauses per criterion. With the sign "-" the cost of a level counts
// what the criterion measures, with "+" what it does not measure.
#include <algorithm>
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
    if (o.function == ALIGNED) {
      encode_aligned(level, o.sign, o.set, o.attr_index1, o.attr_index2);
      continue;
    }
    if (o.function == UNSAT_RECOMMENDS) {
      encode_unsat_recommends(level, o.sign, o.set);
      continue;
    }
    if (o.function == NOT_UP_TO_DATE) {
      if (o.set == SOLUTION)
        encode_not_up_to_date(level, o.sign);
      else
        encode_set_not_up_to_date(level, o.sign, o.set);
      continue;
    }
    switch (o.set) {
      case SOLUTION: encode_solution_set(level, o.sign, o.function, size); break;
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
    soft(name_literal(n, units, keep), level, t > 0 ? t : negated_size(t));
  }
}

LINT Encoder::name_literal(const Name& n, const UnitList& units, bool stays) {
  if (!feature_mode(n)) {
    PackageVersion point(n, units.front()->version);
    return stays ? interval_variables.get_require_up(point) : interval_variables.get_disable_up(point);
  }
  // The interval variables of a provided name range over its feature versions, not
  // over the package's own versions: define "some / no version of the package" here.
  const LINT c = fresh();
  if (stays) {
    LitVector clause{-c};
    for (const InstallableUnit* u : units) clause.push_back(u->var);
    solver.output_clause(clause);
  } else {
    for (const InstallableUnit* u : units) solver.output_binary_clause(-c, -static_cast<LINT>(u->var));
  }
  return c;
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

// Which needed units of one name are in a package set, as the count and sum encoders
// select them, and the literal that stands for a unit's membership. A penalty needs a
// literal that membership forces true (`forced`); a reward needs one whose truth forces
// membership. Both are the unit's own literal except for REMOVED, where membership is a
// property of the name (installed in the input, and no version stays).
class Encoder::SetMembers {
public:
  SetMembers(Encoder& e, PACKAGE_SET set, bool forced) : e_(e), set_(set), forced_(forced) {}

  // The units of the name that literal() may be asked for (the slice asks eligible()
  // about all of the name's units).
  void start(const Name& n, const UnitList& needed) {
    name_ = &n;
    needed_ = &needed;
    name_literal_ = 0;
    any_installed_ = false;
    if (set_ == NEW) {
      auto all = e_.units_by_name.find(n);
      if (all != e_.units_by_name.end())
        for (const InstallableUnit* u : all->second) any_installed_ = any_installed_ || u->installed;
    }
    auto h = e_.highest_installed.find(n);
    has_highest_ = h != e_.highest_installed.end();
    if (has_highest_) highest_ = h->second;
    auto l = e_.lowest_installed.find(n);
    has_lowest_ = l != e_.lowest_installed.end();
    if (has_lowest_) lowest_ = l->second;
  }

  // Some answer puts the unit in the set.
  bool eligible(const InstallableUnit* u) const {
    switch (set_) {
      case SOLUTION:
      case CHANGED: return true;
      case NEW: return !any_installed_;
      case UP: return has_highest_ && u->version > highest_;
      case DOWN: return has_lowest_ && u->version < lowest_;
      case REMOVED: return u->installed;
    }
    return false;
  }

  // 0 when the unit is never in the set.
  LINT literal(const InstallableUnit* u) {
    if (!eligible(u)) return 0;
    const LINT p = u->var;
    switch (set_) {
      case CHANGED: return u->installed ? -p : p;
      case REMOVED:
        if (!name_literal_)
          name_literal_ = forced_ ? -e_.name_literal(*name_, *needed_, true) : e_.name_literal(*name_, *needed_, false);
        return name_literal_;
      default: return p;
    }
  }

private:
  Encoder& e_;
  const PACKAGE_SET set_;
  const bool forced_;
  const Name* name_ = nullptr;
  const UnitList* needed_ = nullptr;
  LINT name_literal_ = 0;  // REMOVED: made on the first installed unit of the name
  bool any_installed_ = false;
  bool has_highest_ = false, has_lowest_ = false;
  uint32_t highest_ = 0, lowest_ = 0;
};

// The criteria that weigh recommends, versions or attributes of a package set other than
// the whole solution (and "+" ALIGNED over it), followed as slice_rewards follows the
// sums: the units whose installation a level can reward are needed, and so is every unit
// that can be in the set while not installed (an installed unit that changes or is
// removed), so that its membership has a literal. Under "-" the units whose installation
// lowers the cost are the installed ones for CHANGED and, for REMOVED, every version of a
// name whose installed units weigh (any version keeps them out of the set); under "+" any
// unit that the set can hold may add to the measure.
void Encoder::slice_measures() {
  for (const Objective& o : objectives) {
    if (o.function == COUNT || o.function == SUM) continue;
    if (o.set == SOLUTION && !(o.function == ALIGNED && o.sign)) continue;
    const bool leaving = !o.sign && (o.set == CHANGED || o.set == REMOVED);
    SetMembers members(*this, o.set, !o.sign);
    const size_t attr_count = attr_count_;
    auto weighed = [&](InstallableUnit* u) {
      switch (o.function) {
        case UNSAT_RECOMMENDS: u->complete(); return !u->recommends.empty();
        case ALIGNED:
          return u->attrs && o.attr_index1 >= 0 && o.attr_index2 >= 0 &&
                 static_cast<size_t>(o.attr_index1) < attr_count && static_cast<size_t>(o.attr_index2) < attr_count &&
                 u->attrs[o.attr_index1] && u->attrs[o.attr_index2];
        default: return true;
      }
    };
    for (auto& entry : units_by_name) {
      UnitList& units = entry.second;
      members.start(entry.first, units);
      auto eligible = [&](const InstallableUnit* u) { return members.eligible(u); };
      if (o.function == NOT_UP_TO_DATE) {
        if (units.size() < 2) continue;
        const InstallableUnit* newest = nullptr;
        for (const InstallableUnit* u : units)
          if (!newest || u->version > newest->version) newest = u;
        bool older_installed = false, older_eligible = false;
        for (const InstallableUnit* u : units)
          if (u != newest) {
            older_installed = older_installed || u->installed;
            older_eligible = older_eligible || eligible(u);
          }
        // "-" REMOVED: keeping the name rewards; "+" over the other sets: any older
        // version may be rewarded, the newest taken along for the encoding's newest.
        const bool all = o.set == REMOVED ? !o.sign && older_installed && !newest->installed
                                          : o.sign && older_eligible;
        if (all) need_packages(entry.first, version_operators::NONE, 0);
        if (leaving && o.set == CHANGED)
          for (InstallableUnit* u : units)
            if (u->installed) need(u);
        continue;
      }
      bool weighs = false;
      for (InstallableUnit* u : units)
        if ((o.sign ? eligible(u) : leaving && u->installed) && weighed(u)) {
          need(u);
          weighs = true;
        }
      if (weighs && leaving && o.set == REMOVED) need_packages(entry.first, version_operators::NONE, 0);
    }
  }
}

// Per value of the first attribute among the units of the set: the number of distinct
// values of the second one, less one. Units are grouped by the pair of values; d of a
// group stands for "some unit of the group is in the set".
void Encoder::encode_aligned(XLINT level, bool sign, PACKAGE_SET set, int64_t attr1, int64_t attr2) {
  struct SourceGroups {
    std::vector<std::string> seconds;  // distinct second values, in order of first use
    std::unordered_map<std::string, std::vector<LINT>> groups;
  };
  std::vector<std::string> firsts;  // in order of first use, for a fixed emission order
  std::unordered_map<std::string, SourceGroups> by_first;
  const size_t attr_count = attr_count_;
  SetMembers members(*this, set, !sign);
  for (auto& entry : needed_units_by_name) {
    members.start(entry.first, entry.second);
    for (const InstallableUnit* u : entry.second) {
      // A unit without one of the two values cannot be grouped: it is reported and left
      // out, like one without attributes.
      const bool ok = u->attrs && attr1 >= 0 && attr2 >= 0 && static_cast<size_t>(attr1) < attr_count &&
                      static_cast<size_t>(attr2) < attr_count && u->attrs[attr1] && u->attrs[attr2];
      if (!members.eligible(u)) continue;
      if (!ok) {
        std::cerr << "Package " << u->name << ": " << u->version << " does not have attributes" << std::endl;
        continue;
      }
      const LINT m = members.literal(u);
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
      g->second.push_back(m);
    }
  }
  for (const std::string& a1 : firsts) {
    SourceGroups& sg = by_first[a1];
    const size_t k = sg.seconds.size();
    if (k < 2) continue;
    if (sign) {
      encode_aligned_reward(level, sg.seconds, sg.groups);
      continue;
    }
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

// "+": the cost is k - 1 less the measure, that is the groups not in use, less one when
// none is: one unit soft clause per group but the first, and one for the first group
// that costs only while some other group is in use (e stands for that).
void Encoder::encode_aligned_reward(XLINT level, const std::vector<std::string>& seconds,
                                    std::unordered_map<std::string, std::vector<LINT>>& groups) {
  std::vector<LINT> d;
  for (const std::string& a2 : seconds) {
    const std::vector<LINT>& group = groups[a2];
    if (group.size() == 1) {
      d.push_back(group[0]);
      continue;
    }
    d.push_back(fresh());
    LitVector clause{-d.back()};
    clause.insert(clause.end(), group.begin(), group.end());
    solver.output_clause(clause);
  }
  for (size_t i = 1; i < d.size(); ++i) soft(d[i], level, 1);
  LINT e = d[1];
  if (d.size() > 2) {
    e = fresh();
    for (size_t i = 1; i < d.size(); ++i) solver.output_binary_clause(-d[i], e);
  }
  soft(d[0], -e, level, 1);
}

// Per unit of the set and conjunct of its recommends: 1 when the answer satisfies no
// alternative of the conjunct.
void Encoder::encode_unsat_recommends(XLINT level, bool sign, PACKAGE_SET set) {
  if (!sign && set == SOLUTION) {
    for (LitVector& clause : recommend_clauses) {
      LitVector copy = clause;
      solver.output_weighted_clause(copy, level, 1);
    }
    return;
  }
  SetMembers members(*this, set, !sign);
  for (auto& entry : needed_units_by_name) {
    members.start(entry.first, entry.second);
    for (const InstallableUnit* u : entry.second) {
      if (u->recommends.empty()) continue;
      const LINT m = members.literal(u);
      if (!m) continue;
      for (const PackageVersionsList* conjunct : u->recommends) {
        if (!sign) {
          LitVector clause{-m};
          for (const PackageVersions& alt : *conjunct) request_to_clause(alt, clause);
          solver.output_weighted_clause(clause, level, 1);
          continue;
        }
        LINT e = fresh();  // the conjunct is not satisfied
        for (const PackageVersions& alt : *conjunct) {
          LitVector term;
          disable_to_term(alt, term);
          for (LINT l : term) solver.output_binary_clause(-e, l);
        }
        LINT f = fresh();
        solver.output_binary_clause(-f, e);
        solver.output_binary_clause(-f, m);
        soft(f, level, 1);
      }
    }
  }
}

// Per name: 1 when the set holds some version of the name but not its newest one (the
// newest of the document), as NOT_UP_TO_DATE counts over the solution.
void Encoder::encode_set_not_up_to_date(XLINT level, bool sign, PACKAGE_SET set) {
  SetMembers members(*this, set, !sign), newest_member(*this, set, sign);
  for (auto& entry : needed_units_by_name) {
    const UnitList& units = entry.second;
    auto all = units_by_name.find(entry.first);
    if (all == units_by_name.end()) continue;
    const InstallableUnit* newest = nullptr;
    bool older_installed = false;
    for (const InstallableUnit* u : all->second)
      if (!newest || u->version > newest->version) newest = u;
    for (const InstallableUnit* u : all->second) older_installed = older_installed || (u != newest && u->installed);
    if (set == REMOVED) {
      // The set holds the installed units of a removed name together: the name counts
      // when it is removed, had an older version installed and not the newest.
      if (older_installed && !newest->installed) soft(name_literal(entry.first, units, !sign), level, 1);
      continue;
    }
    // A newest version that the slice left out is not installed: in CHANGED it is a
    // member whatever the answer when it was installed, and then the name never counts.
    if (!newest->needed && set == CHANGED && newest->installed) continue;
    members.start(entry.first, units);
    newest_member.start(entry.first, units);
    LitVector older;
    for (const InstallableUnit* u : units)
      if (u != newest) {
        const LINT m = members.literal(u);
        if (m) older.push_back(m);
      }
    if (older.empty()) continue;
    const LINT b = newest->needed ? newest_member.literal(newest) : 0;  // the newest is in the set
    const LINT f = fresh();  // some older version is in the set
    if (!sign) {
      for (LINT m : older) solver.output_binary_clause(-m, f);
      if (b)
        soft(-f, b, level, 1);
      else
        soft(-f, level, 1);
      continue;
    }
    LitVector clause{-f};
    clause.insert(clause.end(), older.begin(), older.end());
    solver.output_clause(clause);
    const LINT h = fresh();
    solver.output_binary_clause(-h, f);
    if (b) solver.output_binary_clause(-h, -b);
    soft(h, level, 1);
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
