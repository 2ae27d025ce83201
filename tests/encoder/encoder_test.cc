// The encoder's tables, slicing, request / conflict / provides clauses, interval chains
// and solution output, checked on small documents through the grammar and a recording
// back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "document_run.hh"
#include "support/cudf_oracle.hh"
#include "support/run.hh"

namespace {

LitVector sorted(LitVector v) {
  normalise_clause(v);
  return v;
}

std::multiset<LitVector> as_set(const std::vector<LitVector>& clauses) {
  std::multiset<LitVector> s;
  for (const LitVector& c : clauses) s.insert(sorted(c));
  return s;
}

std::string versions_doc(const std::string& name, const std::vector<unsigned>& versions,
                         const std::string& extra = "") {
  std::string d;
  for (unsigned v : versions) d += "package: " + name + "\nversion: " + std::to_string(v) + "\n" + extra + "\n";
  return d;
}

}  // namespace

TEST(VariableTables, IntervalVariablesAreMadeOncePerKindAndPoint) {
  IDManager ids;
  NameTable names;
  IntervalVariables iv(ids);
  PackageVersion foo3(names.intern("foo"), 3);
  // The first variable of a fresh allocator is 1: no variable is 0, which is no literal.
  uint32_t ru = iv.get_require_up(foo3);
  EXPECT_EQ(ru, 1u);
  EXPECT_EQ(ids.top_id, ru);
  // Asked again: the same variable, and none drawn.
  EXPECT_EQ(iv.get_require_up(foo3), ru);
  EXPECT_EQ(ids.top_id, ru);
  // Another kind at the same point, and another point: each a variable of its own, the
  // next fresh id, and asked again, the same one.
  uint32_t du = iv.get_disable_up(foo3);
  EXPECT_EQ(du, ru + 1);
  uint32_t ru1 = iv.get_require_up(PackageVersion(foo3.name, 1));
  EXPECT_EQ(ru1, du + 1);
  EXPECT_EQ(iv.get_disable_up(foo3), du);
  EXPECT_EQ(iv.get_require_up(PackageVersion(foo3.name, 1)), ru1);
  EXPECT_EQ(ids.top_id, ru1);
  EXPECT_EQ(iv.require_up_points[foo3.name], (VersionList{3, 1}));

  // Provided versions keep their repeats in record order; as a set they are walked in the
  // order of a hash set filled with the same sequence (the order slicing has always used).
  ProvideTable provided;
  VersionValueSet reference;
  const VersionList recorded{7, 3, 7, 0, 4099, 12, 3, 4096};
  for (uint32_t v : recorded) {
    provided.record(PackageVersion(foo3.name, v), nullptr);
    reference.insert(v);
  }
  ASSERT_TRUE(provided.count(foo3.name));
  const VersionRange got = provided.find(foo3.name);
  EXPECT_EQ(VersionList(got.begin(), got.end()), recorded);
  const VersionValueSet& walked = provided.set_of(foo3.name);
  EXPECT_EQ(VersionList(walked.begin(), walked.end()), VersionList(reference.begin(), reference.end()));
  const Name bar = names.intern("bar");
  EXPECT_FALSE(provided.count(bar));
  EXPECT_TRUE(provided.find(bar).empty());
  EXPECT_TRUE(provided.set_of(bar).empty());
  EXPECT_TRUE(provided.providers(PackageVersion(bar, 0)).empty());
}

// Names that differ only in their last digits, each in thirty versions, as a generated
// universe has them: their (name, version) keys must spread over a table's buckets, or
// every lookup of the interval and variable tables walks a long chain.
TEST(VariableTables, KeysOfSimilarNamesSpreadOverTheBuckets) {
  NameTable names;
  VersionMap<uint32_t> table;
  std::set<uint64_t> hashes;
  for (int n = 1; n <= 3000; ++n) {
    const Name name = names.intern("n" + std::to_string(n));
    for (uint32_t v = 1; v <= 30; ++v) {
      const PackageVersion key(name, v);
      table.emplace(key, v);
      hashes.insert(hash_package_version()(key));
    }
  }
  EXPECT_EQ(hashes.size(), table.size());
  size_t longest = 0;
  for (size_t b = 0; b < table.bucket_count(); ++b) longest = std::max(longest, table.bucket_size(b));
  EXPECT_LE(longest, 12u);
}

TEST(VariableTables, ProvidersOfEveryKeyInRecordOrder) {
  // Names provided a few times and names provided far more often than the table keeps
  // unindexed, their provides interleaved: every key yields exactly its units, in the
  // order they were recorded, before and after a name's keys go into the index.
  NameTable names;
  std::vector<InstallableUnit> units(400);
  ProvideTable provided;
  std::vector<std::pair<PackageVersion, InstallableUnit*>> log;
  auto check = [&](const Name& name, uint32_t versions) {
    for (uint32_t v = 0; v < versions + 2; ++v) {
      std::vector<InstallableUnit*> want;
      for (const auto& e : log)
        if (e.first.name == name && e.first.version == v) want.push_back(e.second);
      const UnitRange got = provided.providers(PackageVersion(name, v));
      EXPECT_EQ(std::vector<InstallableUnit*>(got.begin(), got.end()), want) << name << " " << v;
    }
  };
  const uint32_t few = ProvideTable::kFewProvides;
  const struct {
    const char* name;
    uint32_t versions, limit;  // versions drawn from [0, versions); at most limit provides
  } specs[] = {{"one", 1, 1}, {"few", 3, 10}, {"edge", 5, few}, {"past", 5, few + 1}, {"many", 40, 1000}};
  std::map<std::string, uint32_t> recorded;
  uint32_t seed = 1;
  for (size_t i = 0; i < units.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    const auto& spec = specs[(seed >> 16) % 5];
    if (recorded[spec.name] == spec.limit) continue;
    ++recorded[spec.name];
    const Name name = names.intern(spec.name);
    const uint32_t v = (seed >> 8) % spec.versions;
    provided.record(PackageVersion(name, v), &units[i]);
    log.emplace_back(PackageVersion(name, v), &units[i]);
    if (i % 50 == 0)
      for (const auto& sp : specs) check(names.intern(sp.name), sp.versions);
  }
  EXPECT_EQ(recorded["past"], few + 1);
  EXPECT_GT(recorded["many"], 3 * few);
  for (const auto& s : specs) {
    const Name name = names.intern(s.name);
    check(name, s.versions);
    VersionList want;
    for (const auto& e : log)
      if (e.first.name == name) want.push_back(e.first.version);
    const VersionRange got = provided.find(name);
    EXPECT_EQ(VersionList(got.begin(), got.end()), want) << s.name;
  }
}

TEST(NotRemoved, ClosureFollowsSingleAlternativesSharedByAllVersions) {
  NameTable t;
  auto dep = [](std::initializer_list<PackageVersionsList> conjuncts) {
    PackageFormula f;
    for (const PackageVersionsList& c : conjuncts) f.push_back(new PackageVersionsList(c));
    return f;
  };
  Name a = t.intern("a"), b = t.intern("b"), c = t.intern("c"), d = t.intern("d"), f = t.intern("f"),
       x = t.intern("x");
  InstallableUnit a1, a2, b1, d1;
  a1.depends = dep({{PackageVersions(b, version_operators::GREATER_EQUAL, 2)}});
  a2.depends = dep({{PackageVersions(b, version_operators::NONE, 0)}, {PackageVersions(c, version_operators::NONE, 0)}});
  b1.depends = dep({{PackageVersions(a, version_operators::NONE, 0)},  // a cycle
                    {PackageVersions(f, version_operators::NONE, 0)}});
  d1.depends = dep({{PackageVersions(b, version_operators::NONE, 0), PackageVersions(c, version_operators::NONE, 0)}});
  NameMap<UnitList> needed{{a, {&a1, &a2}}, {b, {&b1}}, {d, {&d1}}, {f, {}}};
  ProvideTable provided;
  provided.record(PackageVersion(f, 0), nullptr);
  NotRemoved nr(needed, provided);
  nr.add(a);
  // b is shared by both versions of a; c only by one; f is a feature, never added.
  EXPECT_EQ(nr.names, (NameSet{a, b}));
  nr.add(d);  // two alternatives: nothing follows
  nr.add(x);  // not in the slice: only the name itself
  EXPECT_EQ(nr.names, (NameSet{a, b, d, x}));
}

TEST(Intake, KeepFlagsBecomeInstallRequests) {
  struct Row {
    const char* stanza;
    std::set<std::string> requests;  // name op version
  } rows[] = {
      {"package: a\nversion: 2\ninstalled: true\nkeep: version\n", {"a=2"}},
      {"package: a\nversion: 2\nkeep: version\n", {}},
      {"package: a\nversion: 2\ninstalled: true\nkeep: package\n", {"a"}},
      {"package: a\nversion: 2\ninstalled: true\nprovides: mta, web = 3\nkeep: feature\n", {"mta", "web=3"}},
      {"package: a\nversion: 2\ninstalled: true\nkeep: none\n", {}},
  };
  for (const Row& row : rows) {
    auto run = run_document(std::string(row.stanza) + "\nrequest: \n", RunSettings{""});
    std::set<std::string> got;
    auto add = [&](const PackageVersions& p) {
      got.insert(p.name.str() + (p.op ? version_operators::to_string(p.op) + std::to_string(p.version) : ""));
    };
    for (const PackageVersions& p : run->encoder().install_requests) add(p);
    for (const PackageVersions& p : run->encoder().keep_requests) add(p);
    EXPECT_EQ(got, row.requests) << row.stanza;
  }
}

TEST(Intake, RepeatedRequestsAndCriteriaFlags) {
  auto run = run_document(versions_doc("foo", {1}) + "request: \ninstall: foo\ninstall: foo\nupgrade: foo\nupgrade: foo\n",
                          RunSettings{"-count(removed),+unsat_recommends(solution)"});
  EXPECT_EQ(run->encoder().install_requests.size(), 1u);
  EXPECT_EQ(run->encoder().upgrade_requests.size(), 2u);
  EXPECT_FALSE(run->encoder().recommends_enabled);
  EXPECT_FALSE(run->encoder().latest_needed);
  auto run2 = run_document("request: \n", RunSettings{"-unsat_recommends(new),-notuptodate(up)"});
  EXPECT_TRUE(run2->encoder().recommends_enabled);
  EXPECT_TRUE(run2->encoder().latest_needed);
}

TEST(Intake, UpgradeRequestsAreRefinedToTheLatestInstalledVersion) {
  struct Row {
    std::string doc, request, expected;
  } rows[] = {
      {versions_doc("foo", {2, 5}, "installed: true\n"), "foo", "foo>=5"},
      {versions_doc("foo", {2, 5}), "foo", "foo"},
      {versions_doc("foo", {2, 5}, "installed: true\n"), "foo < 3", "foo<3"},
      {"package: x\nversion: 1\ninstalled: true\nprovides: mta = 2\n\npackage: y\nversion: 1\nprovides: mta = 4\n\n",
       "mta", "mta>=2"},
      {"package: x\nversion: 1\ninstalled: true\nprovides: mta\n\n", "mta", "mta"},
  };
  for (const Row& row : rows) {
    auto run = run_document(row.doc + "request: \nupgrade: " + row.request + "\n", RunSettings{""});
    const PackageVersions& r = run->encoder().upgrade_requests.at(0);
    EXPECT_EQ(r.name.str() + (r.op ? version_operators::to_string(r.op) + std::to_string(r.version) : ""),
              row.expected)
        << row.doc;
  }
}

TEST(Intake, RepeatedStanzaIsAnInputError) {
  std::string doc = versions_doc("foo", {1, 2, 1}) + "request: \n";
  EXPECT_EXIT(run_document(doc), ::testing::ExitedWithCode(1), "package foo version 1 is described by more than one stanza");
  // A name with many versions: the repeat of an early version found late, and the other way.
  std::vector<unsigned> many;
  for (unsigned v = 1; v <= 40; ++v) many.push_back(v);
  for (unsigned repeat : {3u, 17u, 40u}) {
    std::vector<unsigned> versions = many;
    versions.push_back(repeat);
    EXPECT_EXIT(run_document(versions_doc("foo", versions) + "request: \n"), ::testing::ExitedWithCode(1),
                "package foo version " + std::to_string(repeat) + " is described by more than one stanza");
  }
  auto run = run_document(versions_doc("foo", many) + "request: \ninstall: foo = 40\n");
  EXPECT_EQ(run->parse_result, 0);
}

TEST(Slicing, FollowsRequestsDependenciesAndCriteria) {
  const std::string universe =
      "package: a\nversion: 1\n\npackage: a\nversion: 2\ndepends: b\n\npackage: a\nversion: 3\n\n"
      "package: b\nversion: 1\ndepends: a = 3\n\n"
      "package: c\nversion: 1\ninstalled: true\n\npackage: c\nversion: 2\n\n"
      "package: d\nversion: 4\n\npackage: d\nversion: 7\n\n"
      "package: x\nversion: 1\nprovides: f\n\npackage: y\nversion: 1\nprovides: f = 3\n\n"
      "package: z\nversion: 1\nprovides: f = 1\n\n";
  struct Row {
    std::string criteria, request;
    std::set<std::string> needed;
  } rows[] = {
      {"", "install: a >= 2", {"a2", "a3", "b1"}},
      {"", "install: f >= 2", {"x1", "y1"}},
      {"-count(removed)", "install: b", {"a3", "b1", "c1", "c2"}},
      {"+count(removed)", "install: b", {"a3", "b1"}},
      {"-notuptodate(solution)", "install: a = 1, d = 4", {"a1", "a3", "d4", "d7"}},
      {"+count(up)", "install: b", {"a3", "b1", "c2"}},
      {"-count(up)", "install: b", {"a3", "b1"}},
  };
  for (const Row& row : rows) {
    auto run = run_document(universe + "request: \n" + row.request + "\n", RunSettings{row.criteria});
    EXPECT_EQ(run->needed(), row.needed) << row.criteria << " / " << row.request;
  }
  // The a 2 -> b -> a 3 chain is followed before a 3 is admitted by the request itself.
  auto run = run_document(universe + "request: \ninstall: a >= 2\n", RunSettings{""});
  EXPECT_LT(run->unit("b", 1), run->unit("a", 3));
  // "+" UP records the highest installed version.
  auto up = run_document(universe + "request: \n", RunSettings{"-count(up)"});
  EXPECT_EQ(up->encoder().highest_installed.at(up->name("c")), 1u);
  // A provided version that nothing depends on still gets a variable.
  auto feat = run_document(universe + "request: \ninstall: z\n", RunSettings{""});
  EXPECT_NE(feat->feature("f", 1), 0);
}

// A unit that no request reaches is still needed where a criterion rewards having it in
// its set (a negative size under "-", a positive one or any unit under "+"), or, for
// REMOVED, rewards keeping its name.
TEST(Slicing, UnitsThatACriterionRewardsAreNeeded) {
  const std::string universe =
      "package: a\nversion: 1\ninstalledsize: 10\n\npackage: b\nversion: 1\ninstalledsize: 5\n\n"
      "package: c\nversion: 1\ninstalledsize: -100\n\n"
      "package: x\nversion: 1\ninstalled: true\ninstalledsize: -5\n\n"
      "package: z\nversion: 1\ninstalled: true\ninstalledsize: 4\n\npackage: z\nversion: 2\ninstalledsize: -3\n\n"
      "package: w\nversion: 1\ninstalled: true\ninstalledsize: 0\n\npackage: w\nversion: 2\ninstalledsize: 6\n\n"
      "package: k\nversion: 1\ninstalled: true\ninstalledsize: 7\n\n"
      "request: \ninstall: a\n";
  struct Row {
    std::string criteria;
    std::set<std::string> needed;
  } rows[] = {
      {"-sum(solution,installedsize)", {"a1", "c1", "x1", "z2"}},
      {"+sum(solution,installedsize)", {"a1", "b1", "z1", "w2", "k1"}},
      {"+count(solution)", {"a1", "b1", "c1", "x1", "z1", "z2", "w1", "w2", "k1"}},
      {"-sum(changed,installedsize)", {"a1", "c1", "x1", "z1", "z2", "w1", "k1"}},
      {"+sum(changed,installedsize)", {"a1", "b1", "c1", "z2", "w2", "x1"}},
      {"-count(changed),+count(changed)", {"a1", "b1", "c1", "x1", "z1", "z2", "w1", "w2", "k1"}},
      {"-sum(new,installedsize)", {"a1", "c1"}},
      {"+sum(new,installedsize)", {"a1", "b1", "c1"}},  // the first "+" NEW needs every new name
      {"+sum(removed,installedsize)", {"a1", "x1"}},
      {"+count(removed)", {"a1"}},
      {"-sum(up,installedsize)", {"a1", "z2"}},
      {"+notuptodate(solution)", {"a1", "z1", "z2", "w1", "w2"}},
      {"-notuptodate(solution)", {"a1"}},
  };
  for (const Row& row : rows) {
    auto run = run_document("preamble: \nproperty: installedsize: int = [0]\n\n" + universe, RunSettings{row.criteria});
    EXPECT_EQ(run->needed(), row.needed) << row.criteria;
  }
}

TEST(Slicing, DeepDependencyChainsDoNotExhaustTheStack) {
  const int n = 150000;
  std::string doc;
  doc.reserve(n * 40);
  for (int i = 0; i < n; ++i) {
    doc += "package: p" + std::to_string(i) + "\nversion: 1\n";
    if (i + 1 < n) doc += "depends: p" + std::to_string(i + 1) + "\n";
    doc += "\n";
  }
  doc += "request: \ninstall: p0\n";
  RunSettings s{""};
  auto run = run_document(doc, s);
  EXPECT_EQ(run->encoder().needed_count, static_cast<uint32_t>(n));
}

// Needed foo 1..6, threshold 3.
class RequestClauses : public ::testing::Test {
protected:
  void SetUp() override {
    run = run_document(versions_doc("foo", {1, 2, 3, 4, 5, 6}) +
                           "package: x\nversion: 1\nprovides: f\n\npackage: y\nversion: 1\nprovides: f = 2\n\n"
                           "package: z\nversion: 1\nprovides: f = 5\n\nrequest: \ninstall: foo >= 1, x, y, z\n",
                       RunSettings{""});
  }
  LINT foo(unsigned v) { return run->unit("foo", v); }
  LINT f(unsigned v) { return run->feature("f", v); }
  LINT ru(unsigned v) { return run->encoder().interval_variables.get_require_up(PackageVersion(run->name("foo"), v)); }
  LINT rd(unsigned v) { return run->encoder().interval_variables.get_require_down(PackageVersion(run->name("foo"), v)); }
  LINT du(unsigned v) { return run->encoder().interval_variables.get_disable_up(PackageVersion(run->name("foo"), v)); }
  LitVector clause(const std::string& n, version_operators::Operator op, unsigned v) {
    LitVector c;
    run->encoder().request_to_clause(PackageVersions(run->name(n), op, v), c);
    return c;
  }
  LitVector term(const std::string& n, version_operators::Operator op, unsigned v) {
    LitVector c;
    run->encoder().disable_to_term(PackageVersions(run->name(n), op, v), c);
    return c;
  }
  std::unique_ptr<DocumentRun> run;
};

TEST_F(RequestClauses, PackageCandidatesAndIntervals) {
  using namespace version_operators;
  EXPECT_EQ(clause("foo", GREATER_EQUAL, 2), LitVector{ru(2)});
  EXPECT_EQ(clause("foo", GREATER_EQUAL, 4), (LitVector{foo(4), foo(5), foo(6)}));
  EXPECT_EQ(clause("foo", GREATER, 6), LitVector{});
  EXPECT_EQ(clause("foo", LESS_EQUAL, 5), LitVector{rd(5)});
  EXPECT_EQ(clause("foo", LESS, 3), (LitVector{foo(2), foo(1)}));
  EXPECT_EQ(clause("foo", NOT_EQUAL, 3), (LitVector{foo(4), foo(5), foo(6), foo(2), foo(1)}));
  EXPECT_EQ(clause("foo", EQUAL, 7), LitVector{});
  EXPECT_EQ(clause("foo", NONE, 0), LitVector{ru(1)});
  EXPECT_EQ(term("foo", GREATER_EQUAL, 2), LitVector{du(2)});
  EXPECT_EQ(term("foo", EQUAL, 4), LitVector{-foo(4)});
  // Bounds at the ends of the version range do not wrap around.
  EXPECT_EQ(clause("foo", GREATER, 4294967295u), LitVector{});
  EXPECT_EQ(clause("foo", LESS, 0), LitVector{});
  EXPECT_EQ(clause("nobody", NONE, 0), LitVector{});
}

TEST_F(RequestClauses, FeatureCandidates) {
  using namespace version_operators;
  ASSERT_NE(f(0), 0);
  EXPECT_EQ(clause("f", GREATER_EQUAL, 3), LitVector{f(5)});
  EXPECT_EQ(clause("f", GREATER_EQUAL, 6), LitVector{f(0)});
  EXPECT_EQ(clause("f", EQUAL, 4), LitVector{f(0)});
  EXPECT_EQ(clause("f", LESS_EQUAL, 1), LitVector{f(0)});
  EXPECT_EQ(term("f", GREATER_EQUAL, 6), LitVector{-f(0)});
}

TEST_F(RequestClauses, ProvidesDefineFeatureVariables) {
  // (f,0) <-> x; (f,2) <-> y or (f,0); (f,5) <-> z or (f,0).
  LINT x = run->unit("x", 1), y = run->unit("y", 1), z = run->unit("z", 1);
  std::vector<LitVector> expected = {{-x, f(0)}, {-f(0), x},          {-f(0), f(2)}, {-y, f(2)},
                                     {-f(2), f(0), y}, {-f(0), f(5)}, {-z, f(5)},    {-f(5), f(0), z}};
  std::vector<LitVector> got;
  for (const LitVector& c : run->wrapper.hard()) {
    bool feature_clause = false;
    for (LINT l : c) feature_clause = feature_clause || l == f(0) || l == -f(0) || l == f(2) || l == -f(2) ||
                                      l == f(5) || l == -f(5);
    bool request = std::find(c.begin(), c.end(), -f(0)) == c.end() && c.size() == 1;
    if (feature_clause && !request) got.push_back(c);
  }
  for (LitVector& c : expected) c = sorted(c);
  EXPECT_EQ(got, expected);
}

TEST(ConflictClauses, SelfConflictsAndProviders) {
  std::string doc = versions_doc("foo", {1, 2, 3, 4, 5, 6, 7, 8}, "conflicts: foo\n") +
                    "request: \ninstall: foo >= 1\n";
  auto run = run_document(doc, RunSettings{""});
  Encoder& e = run->encoder();
  run->wrapper.clauses.clear();
  const InstallableUnit* foo3 = e.needed_units_by_name.at(run->name("foo"))[2];
  ASSERT_EQ(foo3->version, 3u);
  e.encode_conflicts(foo3);
  LINT u = foo3->var;
  LINT du4 = e.interval_variables.get_disable_up(PackageVersion(run->name("foo"), 4));
  EXPECT_EQ(as_set(run->wrapper.hard()),
            as_set({{-u, du4}, {-u, -run->unit("foo", 2)}, {-u, -run->unit("foo", 1)}}));

  auto sparse = run_document(versions_doc("foo", {1, 3, 5}, "conflicts: foo\n") + "request: \ninstall: foo\n",
                             RunSettings{""});
  sparse->wrapper.clauses.clear();
  const InstallableUnit* s3 = sparse->encoder().needed_units_by_name.at(sparse->name("foo"))[1];
  sparse->encoder().encode_conflicts(s3);
  EXPECT_EQ(as_set(sparse->wrapper.hard()),
            as_set({{-(LINT)s3->var, -sparse->unit("foo", 5)}, {-(LINT)s3->var, -sparse->unit("foo", 1)}}));

  auto below = run_document(versions_doc("foo", {1, 2, 3}, "conflicts: foo < 3\n") + "request: \ninstall: foo\n",
                            RunSettings{""});
  below->wrapper.clauses.clear();
  const InstallableUnit* b3 = below->encoder().needed_units_by_name.at(below->name("foo"))[2];
  below->encoder().encode_conflicts(b3);
  EXPECT_EQ(as_set(below->wrapper.hard()),
            as_set({{-(LINT)b3->var, -below->unit("foo", 1)}, {-(LINT)b3->var, -below->unit("foo", 2)}}));

  // A provider that conflicts with its feature conflicts with the other providers only.
  auto mta = run_document(
      "package: a\nversion: 1\nprovides: mta\nconflicts: mta\n\npackage: b\nversion: 1\nprovides: mta = 2\n\n"
      "package: c\nversion: 1\nprovides: mta\n\nrequest: \ninstall: mta\n",
      RunSettings{""});
  mta->wrapper.clauses.clear();
  const InstallableUnit* a = mta->encoder().needed_units_by_name.at(mta->name("a"))[0];
  mta->encoder().encode_conflicts(a);
  EXPECT_EQ(as_set(mta->wrapper.hard()),
            as_set({{-(LINT)a->var, -mta->unit("b", 1)}, {-(LINT)a->var, -mta->unit("c", 1)}}));
}

// Every version of foo conflicts with foo, for 1 to 9 versions (2, 4, ...: the gaps keep
// the versions apart from the interval points of the other kinds). Each unit gets, above
// and below its own version, the negated units (nearest first) or, past the threshold of
// 3, one disable interval variable at the nearest version.
TEST(ConflictClauses, SelfConflictOfEveryVersionAroundTheThreshold) {
  for (unsigned count = 1; count <= 9; ++count) {
    std::vector<unsigned> versions;
    for (unsigned i = 1; i <= count; ++i) versions.push_back(2 * i);
    auto run = run_document(versions_doc("foo", versions, "conflicts: foo\n") + "request: \ninstall: foo\n",
                            RunSettings{""});
    Encoder& e = run->encoder();
    const Name foo = run->name("foo");
    for (unsigned own : versions) {
      const LINT u = run->unit("foo", own);
      std::vector<unsigned> upper, lower;
      for (unsigned v : versions) {
        if (v > own) upper.push_back(v);
        if (v < own) lower.insert(lower.begin(), v);  // nearest first
      }
      std::vector<LitVector> expected;
      if (upper.size() > 3)
        expected.push_back({-u, e.interval_variables.get_disable_up(PackageVersion(foo, upper.front()))});
      else
        for (unsigned v : upper) expected.push_back({-u, -run->unit("foo", v)});
      if (lower.size() > 3)
        expected.push_back({-u, e.interval_variables.get_disable_down(PackageVersion(foo, lower.front()))});
      else
        for (unsigned v : lower) expected.push_back({-u, -run->unit("foo", v)});
      for (LitVector& c : expected) c = sorted(c);
      run->wrapper.clauses.clear();
      for (const InstallableUnit* w : e.needed_units_by_name.at(foo))
        if (w->version == own) e.encode_conflicts(w);
      EXPECT_EQ(run->wrapper.hard(), expected) << count << " versions, unit " << own;
    }
  }
}

// Past 1,000 versions that all conflict with their name, the self-conflicts keep their
// upper parts only (no disable-down variable is made); the versions stay pairwise
// exclusive, each one alone stays possible, and a version without the conflict keeps the
// two-sided form, which excludes it from the versions below it too.
TEST(ConflictClauses, ManySelfConflictingVersionsStayPairwiseExclusive) {
  const unsigned n = 1001;
  const std::vector<unsigned> sample = {1, 2, 3, 4, 5, 500, 997, 998, 999, 1000, 1001};
  struct Row {
    unsigned versions;
    unsigned without_conflict;  // 0: every version conflicts with foo
    bool disable_down;          // some disable-down variable is made
  } rows[] = {{n - 1, 0, true}, {n, 0, false}, {n, 500, true}};
  for (const Row& row : rows) {
    std::string doc;
    for (unsigned v = 1; v <= row.versions; ++v)
      doc += "package: foo\nversion: " + std::to_string(v) + "\n" + (v == row.without_conflict ? "" : "conflicts: foo\n") + "\n";
    auto run = run_document(doc + "request: \ninstall: foo\n", RunSettings{""});
    EXPECT_EQ(run->encoder().interval_variables.disable_down_points.count(run->name("foo")) != 0, row.disable_down)
        << row.versions << " versions";
    small_formula::Formula f = run->wrapper.formula();
    f.levels.clear();
    f.nvars = std::max(f.nvars, static_cast<int>(run->ids.top_id));
    auto possible = [&](std::vector<unsigned> installed) {
      small_formula::Formula g = f;
      for (unsigned v : installed)
        if (v <= row.versions) g.hard.push_back({static_cast<int>(run->unit("foo", v))});
      return lex_optimise(g).sat;
    };
    for (unsigned a : sample) {
      if (a > row.versions) continue;
      EXPECT_TRUE(possible({a})) << row.versions << " versions, foo " << a;
      for (unsigned b : sample) {
        if (a >= b || b > row.versions) continue;
        EXPECT_FALSE(possible({a, b})) << row.versions << " versions, foo " << a << " and " << b;
      }
    }
  }
}

TEST(ConflictClauses, AtMostOneFromAVersionUp) {
  auto run = run_document(versions_doc("foo", {1, 3, 4}) + "request: \ninstall: foo\n", RunSettings{""});
  run->wrapper.clauses.clear();
  run->encoder().atmost_1(run->name("foo"), 3);
  EXPECT_EQ(as_set(run->wrapper.hard()), as_set({{-run->unit("foo", 1)}, {-run->unit("foo", 3), -run->unit("foo", 4)}}));
}

TEST(RequestEncoding, UpgradeRemoveAndMissingNames) {
  // upgrade foo, installed foo 3, needed 2 3 4
  auto run = run_document(versions_doc("foo", {2}) + versions_doc("foo", {3}, "installed: true\n") +
                              versions_doc("foo", {4}) + "request: \nupgrade: foo >= 2\n",
                          RunSettings{"", false, 3, 1, false});
  Encoder& e = run->encoder();
  LINT f2 = run->unit("foo", 2), f3 = run->unit("foo", 3), f4 = run->unit("foo", 4);
  LINT ru3 = e.interval_variables.get_require_up(PackageVersion(run->name("foo"), 3));
  std::vector<LitVector> hard = run->wrapper.hard();
  std::vector<LitVector> head(hard.begin(), hard.begin() + 4);
  EXPECT_EQ(head, (std::vector<LitVector>{{f2, f3, f4}, {ru3}, {-f2}, {-f3, -f4}}));

  auto rm = run_document(versions_doc("foo", {1, 2}) + "request: \ninstall: foo\nremove: foo\n", RunSettings{""});
  std::vector<LitVector> rh = rm->wrapper.hard();
  EXPECT_NE(std::find(rh.begin(), rh.end(), LitVector{-rm->unit("foo", 1)}), rh.end());
  EXPECT_NE(std::find(rh.begin(), rh.end(), LitVector{-rm->unit("foo", 2)}), rh.end());

  auto missing = run_document(versions_doc("foo", {1}) + "request: \ninstall: nobody\n", RunSettings{""});
  std::vector<LitVector> mh = missing->wrapper.hard();
  EXPECT_NE(std::find(mh.begin(), mh.end(), LitVector{}), mh.end());
}

// Interval chains over needed foo 1..6, with points made by hand after the encoding.
class Chains : public ::testing::Test {
protected:
  void SetUp() override {
    RunSettings s{""};
    s.interval_threshold = 100;  // the request itself makes no interval variable
    run = run_document(versions_doc("foo", {1, 2, 3, 4, 5, 6}) +
                           "package: x\nversion: 1\nprovides: f\n\npackage: y\nversion: 1\nprovides: f = 2\n\n"
                           "package: z\nversion: 1\nprovides: f = 7\n\nrequest: \ninstall: foo >= 1, x, y, z\n",
                       s);
    run->wrapper.clauses.clear();
  }
  IntervalVariables& iv() { return run->encoder().interval_variables; }
  PackageVersion foo(unsigned v) { return PackageVersion(run->name("foo"), v); }
  LINT p(unsigned v) { return run->unit("foo", v); }
  std::unique_ptr<DocumentRun> run;
};

TEST_F(Chains, RequireAndDisableUpWithEdge) {
  LINT ru5 = iv().get_require_up(foo(5)), ru2 = iv().get_require_up(foo(2)), du4 = iv().get_disable_up(foo(4));
  run->encoder().process_interval_variables();
  std::vector<LitVector> expected = {{-ru2, p(2), p(3), p(4), ru5}, {-ru5, p(5), p(6)},
                                     {-du4, -p(4)}, {-du4, -p(5)}, {-du4, -p(6)}, {-ru5, -du4}};
  for (LitVector& c : expected) c = sorted(c);
  EXPECT_EQ(run->wrapper.hard(), expected);
}

TEST_F(Chains, RequireDownAndDisableDown) {
  LINT rd3 = iv().get_require_down(foo(3));
  LINT dd6 = iv().get_disable_down(foo(6)), dd2 = iv().get_disable_down(foo(2));
  run->encoder().edges_enabled = 0;
  run->encoder().process_interval_variables();
  std::vector<LitVector> expected = {{-rd3, p(3), p(2), p(1)}, {-dd6, -p(6)}, {-dd6, -p(5)}, {-dd6, -p(4)},
                                     {-dd6, -p(3)}, {-dd6, dd2}, {-dd2, -p(2)}, {-dd2, -p(1)}};
  for (LitVector& c : expected) c = sorted(c);
  EXPECT_EQ(run->wrapper.hard(), expected);
}

TEST_F(Chains, FeatureChainsEndWithTheUnversionedProvide) {
  Name f = run->name("f");
  LINT f0 = run->feature("f", 0), f2 = run->feature("f", 2), f7 = run->feature("f", 7);
  LINT ru2 = iv().get_require_up(PackageVersion(f, 2)), du7 = iv().get_disable_up(PackageVersion(f, 7));
  LINT ru9 = iv().get_require_up(PackageVersion(run->name("foo"), 9));
  run->encoder().edges_enabled = 0;
  run->encoder().process_interval_variables();
  std::multiset<LitVector> expected = as_set({{-ru2, f2, f7, f0}, {-du7, -f7}, {-du7, -f0}, {-ru9}});
  EXPECT_EQ(as_set(run->wrapper.hard()), expected);
}

// The meaning of the chains, exhaustively: over needed foo 2, 4, 6, 8 and every set of
// points from 1 to 9 (below, between, at and above the versions), with the same points
// for the four kinds and the edges on, and every installation of foo: setting one
// interval variable true is consistent with the chains exactly when the installation
// meets its meaning (RU(v): some version >= v; RD(v): some version <= v; DU(v): none >= v;
// DD(v): none <= v).
TEST(ChainMeaning, EveryPointSetMeansItsRanges) {
  const std::vector<unsigned> versions = {2, 4, 6, 8};
  for (unsigned mask = 1; mask < (1u << 9); ++mask) {
    RunSettings s{""};
    s.interval_threshold = 100;
    auto run = run_document(versions_doc("foo", versions) + "request: \ninstall: foo\n", s);
    Encoder& e = run->encoder();
    IntervalVariables& iv = e.interval_variables;
    const Name foo = run->name("foo");
    run->wrapper.clauses.clear();
    struct Point {
      unsigned kind, at;
      LINT var;
    };
    std::vector<Point> points;
    for (unsigned at = 1; at <= 9; ++at) {
      if (!(mask & (1u << (at - 1)))) continue;
      const PackageVersion pv(foo, at);
      points.push_back({0, at, iv.get_require_up(pv)});
      points.push_back({1, at, iv.get_require_down(pv)});
      points.push_back({2, at, iv.get_disable_up(pv)});
      points.push_back({3, at, iv.get_disable_down(pv)});
    }
    e.process_interval_variables();
    const std::vector<LitVector> hard = run->wrapper.hard();
    for (unsigned installed = 0; installed < (1u << versions.size()); ++installed) {
      std::map<LINT, bool> value;  // the units, then what the chains force
      for (size_t i = 0; i < versions.size(); ++i) value[run->unit("foo", versions[i])] = installed & (1u << i);
      for (const Point& p : points) {
        bool some_up = false, some_down = false;
        for (size_t i = 0; i < versions.size(); ++i)
          if (installed & (1u << i)) {
            some_up = some_up || versions[i] >= p.at;
            some_down = some_down || versions[i] <= p.at;
          }
        const bool meant[] = {some_up, some_down, !some_up, !some_down};
        // With the units fixed, every clause is an implication between interval
        // variables with one positive literal at most: forcing from the one variable set
        // true, all others false, decides consistency.
        std::map<LINT, bool> v = value;
        v[p.var] = true;
        bool consistent = true, changed = true;
        while (consistent && changed) {
          changed = false;
          for (const LitVector& c : hard) {
            bool sat = false;
            LINT open = 0;
            for (LINT l : c) {
              auto it = v.find(std::llabs(l));
              const bool set = it != v.end();
              if ((set && it->second == (l > 0)) || (!set && l < 0)) sat = true;
              if (!set && l > 0) open = l;
            }
            if (sat) continue;
            if (!open) {
              consistent = false;
              break;
            }
            v[open] = true;
            changed = true;
          }
        }
        EXPECT_EQ(consistent, meant[p.kind])
            << "kind " << p.kind << " at " << p.at << ", points " << mask << ", installed " << installed;
      }
    }
  }
}

TEST(SolutionOutput, PrintsTheModelOnceOrTheFailureLines) {
  // A back end that asks for no printing (verbosity 0) still gets the answer printed.
  RunSettings quiet{"paranoid", true};
  quiet.verbosity = 0;
  auto run = run_document("package: foo\nversion: 2\n\npackage: bar\nversion: 1\n\npackage: baz\nversion: 1\n\n"
                          "request: \ninstall: foo, bar\n",
                          quiet);
  std::string out = run->out.str();
  EXPECT_EQ(out.rfind("# beginning of solution from zizuza2\n", 0), 0u);
  EXPECT_NE(out.find("package: foo\nversion: 2\ninstalled: true\n\n"), std::string::npos);
  EXPECT_NE(out.find("package: bar\nversion: 1\ninstalled: true\n\n"), std::string::npos);
  EXPECT_EQ(out.find("baz"), std::string::npos);
  EXPECT_EQ(out.size(), std::string("# beginning of solution from zizuza2\n# end of solution from zizuza2\n").size() +
                            2 * std::string("package: foo\nversion: 2\ninstalled: true\n\n").size());
  run->encoder().print_solution();  // a second call (the signal path) prints nothing
  EXPECT_EQ(run->out.str(), out);

  auto unsat = run_document("request: \ninstall: nobody\n", RunSettings{"paranoid", true});
  EXPECT_EQ(unsat->out.str(), "FAIL\nno solution (UNSAT)\n");
  EXPECT_EQ(unsat->wrapper.level_count, 2u);
  EXPECT_TRUE(unsat->wrapper.level_count_set_before_clauses);
  EXPECT_EQ(unsat->wrapper.set_top_calls, 1);
  EXPECT_EQ(unsat->wrapper.init_calls, 1);
}

// Documents where the semantics of CUDF are easy to get wrong: names that are both a
// package and a provided feature (the package satisfies, and is hit by, constraints on
// its own name; many versions of such a name use interval variables over the same
// candidates in clauses and chains), kept packages whose name others provide, upgrades
// without an installed version, and an upgrade that no installation can meet.
TEST(SolutionOutput, CudfSemanticsOfProvidedNamesKeepAndUpgrade) {
  struct Row {
    std::string doc;
    bool solvable;
    bool compare_with_aspcud;
  } rows[] = {
      {versions_doc("foo", {1, 2, 3, 4, 5, 6}) + "package: bar\nversion: 1\nprovides: foo = 9\nconflicts: foo = 4\n\n"
                                                 "request: \ninstall: foo = 4\n",
       true, true},
      {versions_doc("foo", {1, 2, 3, 4, 5, 6}) + "package: bar\nversion: 1\nprovides: foo = 1\n\n"
                                                 "package: app\nversion: 1\ndepends: foo >= 2\n\n"
                                                 "request: \ninstall: app\n",
       true, true},
      {versions_doc("foo", {1, 2}) + "package: bar\nversion: 1\nprovides: foo\ninstalled: true\n\n"
                                     "package: app\nversion: 1\nconflicts: foo = 2\n\n"
                                     "request: \ninstall: app, foo = 2\n",
       false, true},
      {versions_doc("foo", {1, 2, 3, 4, 5}, "installed: true\n") + "package: bar\nversion: 1\nprovides: foo = 7\n\n"
                                                                   "request: \nremove: foo < 5\n",
       true, true},
      {"package: p3\nversion: 12\ninstalled: true\nkeep: version\n\npackage: p0\nversion: 3\nprovides: p3\n\n"
       "package: p0\nversion: 4\nconflicts: p3 = 12\n\nrequest: \ninstall: p0\n",
       true, true},
      {versions_doc("foo", {1, 2, 3, 4, 5}) + "request: \nupgrade: foo\n", true, false},
      {versions_doc("foo", {5, 7}) + "package: a\nversion: 1\nprovides: foo\ninstalled: true\n\n"
                                     "request: \nupgrade: foo\n",
       false, false},
  };
  TempDir dir;
  for (const Row& row : rows) {
    std::string problem = dir.write("p.cudf", row.doc);
    auto run = run_document(row.doc, RunSettings{"paranoid", true});
    cudf_oracle::Installation sol;
    bool found = cudf_oracle::parse_solution_block(run->out.str(), sol);
    ASSERT_EQ(found, row.solvable) << row.doc << run->out.str();
    if (!found) continue;
    auto check = cudf_oracle::cudf_check(problem, dir.write("s.cudf", cudf_oracle::solution_text(sol)));
    EXPECT_TRUE(check.accepted) << row.doc << check.output;
    if (!row.compare_with_aspcud) continue;
    auto asp = cudf_oracle::run_aspcud(problem, "paranoid", dir.path());
    ASSERT_TRUE(asp.ran && !asp.unsat) << row.doc;
    auto doc = cudf_oracle::parse_document(row.doc);
    EXPECT_EQ(cudf_oracle::cost_vector(doc, sol, "paranoid"), cudf_oracle::cost_vector(doc, asp.solution, "paranoid"))
        << row.doc;
  }
}
