// The meaning of the interval variables: per name and kind, one chain of clauses over
// the sorted points, written once every point is known, then the edge clauses.
// Each variable gets one direction only: a true RU / RD forces some candidate of its
// range, a true DU / DD forbids every candidate of its range.
#include <algorithm>

#include "encoder/encoder.hh"

namespace {
// Candidate versions and variables of one name, ascending, as the chains see them.
struct ChainCandidates {
  std::vector<uint32_t> versions;
  std::vector<LINT> vars;
  LINT unversioned = 0;  // P(n, 0) for a feature name, when it has a variable
};
}  // namespace

static ChainCandidates chain_candidates(const Encoder& enc, const Name& n) {
  ChainCandidates cc;
  auto f = enc.feature_versions.find(n);
  if (f != enc.feature_versions.end()) {
    for (uint32_t v : f->second) {
      cc.versions.push_back(v);
      cc.vars.push_back(enc.get_feature_variable(PackageVersion(n, v)));
    }
    cc.unversioned = enc.get_feature_variable(PackageVersion(n, 0));
    return cc;
  }
  auto u = enc.needed_units_by_name.find(n);
  if (u != enc.needed_units_by_name.end())
    for (const InstallableUnit* unit : u->second) {
      cc.versions.push_back(unit->version);
      cc.vars.push_back(unit->var);
    }
  return cc;
}

// The chains walk the candidates once per name: the points and the candidate versions
// are both ascending, so each step's range starts where the previous one ended. (A scan
// of every candidate per point would be quadratic when every version is a point, as
// when each version of a name conflicts with the name.)
namespace {
// The index of the first candidate version >= v, or of the first one > v.
size_t first_at_least(const std::vector<uint32_t>& versions, uint32_t v) {
  return std::lower_bound(versions.begin(), versions.end(), v) - versions.begin();
}
size_t first_above(const std::vector<uint32_t>& versions, uint32_t v) {
  return std::upper_bound(versions.begin(), versions.end(), v) - versions.begin();
}
}  // namespace

void Encoder::chain_require_up(const Name& n, const VersionList& p) {
  ChainCandidates cc = chain_candidates(*this, n);
  auto ru = [&](uint32_t v) -> LINT { return interval_variables.get_require_up(PackageVersion(n, v)); };
  const size_t m = p.size() - 1, k = cc.versions.size();
  size_t j = first_at_least(cc.versions, p[0]);
  for (size_t i = 0; i <= m; ++i) {
    LitVector clause{-ru(p[i])};
    for (; j < k && (i == m || cc.versions[j] < p[i + 1]); ++j) clause.push_back(cc.vars[j]);
    if (i < m) clause.push_back(ru(p[i + 1]));
    else if (cc.unversioned) clause.push_back(cc.unversioned);
    solver.output_clause(clause);
  }
}

void Encoder::chain_require_down(const Name& n, const VersionList& p) {
  ChainCandidates cc = chain_candidates(*this, n);
  auto rd = [&](uint32_t v) -> LINT { return interval_variables.get_require_down(PackageVersion(n, v)); };
  size_t j = first_above(cc.versions, p.back());  // the candidates below j are <= the top point
  for (size_t i = p.size(); i-- > 0;) {
    LitVector clause{-rd(p[i])};
    for (; j > 0 && (i == 0 || cc.versions[j - 1] > p[i - 1]); --j) clause.push_back(cc.vars[j - 1]);
    if (i > 0) clause.push_back(rd(p[i - 1]));
    solver.output_clause(clause);
  }
}

void Encoder::chain_disable_up(const Name& n, const VersionList& p) {
  ChainCandidates cc = chain_candidates(*this, n);
  auto du = [&](uint32_t v) -> LINT { return interval_variables.get_disable_up(PackageVersion(n, v)); };
  const size_t m = p.size() - 1, k = cc.versions.size();
  size_t j = first_at_least(cc.versions, p[0]);
  for (size_t i = 0; i <= m; ++i) {
    const LINT d = du(p[i]);
    for (; j < k && (i == m || cc.versions[j] < p[i + 1]); ++j) solver.output_binary_clause(-d, -cc.vars[j]);
    if (i < m) solver.output_binary_clause(-d, du(p[i + 1]));
    else if (cc.unversioned) solver.output_binary_clause(-d, -cc.unversioned);
  }
}

void Encoder::chain_disable_down(const Name& n, const VersionList& p) {
  ChainCandidates cc = chain_candidates(*this, n);
  auto dd = [&](uint32_t v) -> LINT { return interval_variables.get_disable_down(PackageVersion(n, v)); };
  size_t j = first_above(cc.versions, p.back());
  for (size_t i = p.size(); i-- > 0;) {
    const LINT d = dd(p[i]);
    for (; j > 0 && (i == 0 || cc.versions[j - 1] > p[i - 1]); --j) solver.output_binary_clause(-d, -cc.vars[j - 1]);
    if (i > 0) solver.output_binary_clause(-d, dd(p[i - 1]));
    else if (cc.unversioned) solver.output_binary_clause(-d, -cc.unversioned);
  }
}

void Encoder::process_interval_variables() {
  IntervalVariables& iv = interval_variables;
  // The chains only reuse existing points; iterating copies keeps that explicit.
  NameMap<VersionList> ru = iv.require_up_points, rd = iv.require_down_points,
                       du = iv.disable_up_points, dd = iv.disable_down_points;
  for (auto& e : ru) {
    VersionList& points = iv.require_up_points[e.first];
    std::sort(points.begin(), points.end());
    chain_require_up(e.first, points);
  }
  for (auto& e : rd) {
    VersionList& points = iv.require_down_points[e.first];
    std::sort(points.begin(), points.end());
    chain_require_down(e.first, points);
  }
  for (auto& e : du) {
    VersionList& points = iv.disable_up_points[e.first];
    std::sort(points.begin(), points.end());
    chain_disable_up(e.first, points);
  }
  for (auto& e : dd) {
    VersionList& points = iv.disable_down_points[e.first];
    std::sort(points.begin(), points.end());
    chain_disable_down(e.first, points);
  }
  if (edges_enabled != 0) encode_edges();
}

void Encoder::encode_edges() {
  IntervalVariables& iv = interval_variables;
  NameMap<VersionList> ru = iv.require_up_points, rd = iv.require_down_points,
                       du = iv.disable_up_points, dd = iv.disable_down_points;
  for (auto& e : ru) {
    auto d = du.find(e.first);
    if (d == du.end()) continue;
    const VersionList& r = e.second;
    size_t j = 0;
    for (uint32_t dv : d->second) {
      while (j < r.size() && r[j] < dv) ++j;
      if (j == r.size()) break;
      solver.output_binary_clause(-static_cast<LINT>(iv.get_require_up(PackageVersion(e.first, r[j]))),
                                  -static_cast<LINT>(iv.get_disable_up(PackageVersion(e.first, dv))));
    }
  }
  for (auto& e : rd) {
    auto d = dd.find(e.first);
    if (d == dd.end()) continue;
    const VersionList& r = e.second;
    size_t j = r.size();
    for (auto dv = d->second.rbegin(); dv != d->second.rend(); ++dv) {
      while (j > 0 && r[j - 1] > *dv) --j;
      if (j == 0) break;
      solver.output_binary_clause(-static_cast<LINT>(iv.get_require_down(PackageVersion(e.first, r[j - 1]))),
                                  -static_cast<LINT>(iv.get_disable_down(PackageVersion(e.first, *dv))));
    }
  }
}
