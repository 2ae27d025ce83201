// Soft clauses of the criteria, checked on small documents.
#include <gtest/gtest.h>

#include <set>

#include "document_run.hh"

namespace {

struct Soft {
  LitVector lits;
  LINT weight;
  bool operator<(const Soft& o) const { return std::tie(lits, weight) < std::tie(o.lits, o.weight); }
  bool operator==(const Soft& o) const { return lits == o.lits && weight == o.weight; }
};

std::multiset<Soft> softs(const DocumentRun& run, XLINT level) {
  std::multiset<Soft> s;
  for (const RecordedClause& c : run.wrapper.soft_at(level)) s.insert({c.lits, c.weight});
  return s;
}

}  // namespace

TEST(Criteria, UnitRulesOfTheSetCriteria) {
  const std::string doc =
      "package: a\nversion: 1\ninstalledsize: 10\n\npackage: a\nversion: 2\ninstalledsize: 0\ninstalled: true\n\n"
      "package: b\nversion: 1\ninstalledsize: -4\n\npackage: c\nversion: 1\n\n"
      "request: \ninstall: a = 1, a = 2, b, c\n";
  auto run = run_document(doc, RunSettings{"-count(solution),-sum(solution,installedsize),+sum(solution,installedsize),"
                                           "-count(changed),-sum(changed,installedsize),-count(new)"});
  LINT a1 = run->unit("a", 1), a2 = run->unit("a", 2), b = run->unit("b", 1), c = run->unit("c", 1);
  EXPECT_EQ(softs(*run, 0), (std::multiset<Soft>{{{-a1}, 1}, {{-a2}, 1}, {{-b}, 1}, {{-c}, 1}}));
  EXPECT_EQ(softs(*run, 1), (std::multiset<Soft>{{{-a1}, 10}, {{b}, 4}}));
  EXPECT_EQ(softs(*run, 2), (std::multiset<Soft>{{{a1}, 10}, {{-b}, 4}}));
  EXPECT_EQ(softs(*run, 3), (std::multiset<Soft>{{{-a1}, 1}, {{a2}, 1}, {{-b}, 1}, {{-c}, 1}}));
  EXPECT_EQ(softs(*run, 4), (std::multiset<Soft>{{{-a1}, 10}, {{b}, 4}}));
  EXPECT_EQ(softs(*run, 5), (std::multiset<Soft>{{{-b}, 1}, {{-c}, 1}}));
}

TEST(Criteria, RemovedUsesTheRequireUpIntervalOfTheLowestVersion) {
  auto run = run_document(
      "package: foo\nversion: 1\n\npackage: foo\nversion: 2\ninstalled: true\n\npackage: foo\nversion: 3\n\n"
      "request: \n",
      RunSettings{"-count(removed),+count(removed)"});
  Encoder& e = run->encoder();
  LINT ru1 = e.interval_variables.get_require_up(PackageVersion(run->name("foo"), 1));
  LINT du1 = e.interval_variables.get_disable_up(PackageVersion(run->name("foo"), 1));
  EXPECT_EQ(softs(*run, 0), (std::multiset<Soft>{{{ru1}, 1}}));
  EXPECT_EQ(softs(*run, 1), (std::multiset<Soft>{{{du1}, 1}}));
  // The chain of RU(foo, 1) is written even though nothing else uses it.
  std::vector<LitVector> hard = run->wrapper.hard();
  LitVector chain{-ru1, run->unit("foo", 1), run->unit("foo", 2), run->unit("foo", 3)};
  normalise_clause(chain);
  EXPECT_NE(std::find(hard.begin(), hard.end(), chain), hard.end());
}

// The weight of a name under SUM is that of all its installed units. A negative weight
// is a reward for the removal under "-" and a cost under "+": the soft clause then sits on
// the other interval variable (the one a solution can make true in the other case).
TEST(Criteria, RemovedWeighsEveryInstalledUnitOfTheName) {
  const std::string doc =
      "preamble: \nproperty: installedsize: int = [0]\n\n"
      "package: foo\nversion: 1\ninstalled: true\ninstalledsize: -7\n\n"
      "package: foo\nversion: 2\ninstalled: true\ninstalledsize: 2\n\npackage: foo\nversion: 3\n\n"
      "package: bar\nversion: 1\ninstalled: true\ninstalledsize: 4\n\n"
      "request: \ninstall: foo = 3\n";
  struct Row {
    std::string criteria;
    bool require;  // the soft clause is on RU(foo, lowest needed version), else on DU
    unsigned lowest;
    LINT weight;
  } rows[] = {
      // "-" first: every version of foo is needed; the weight -5 rewards the removal.
      {"-sum(removed,installedsize)", false, 1, 5},
      // "+": removing foo costs the 5 it lowers the measure by; only foo 3 is needed.
      {"+sum(removed,installedsize)", true, 1, 5},
      {"-count(removed)", true, 1, 2},
      {"+count(removed)", false, 3, 2},
  };
  for (const Row& row : rows) {
    auto run = run_document(doc, RunSettings{row.criteria});
    const PackageVersion point(run->name("foo"), row.lowest);
    IntervalVariables& iv = run->encoder().interval_variables;
    const LINT lit = row.require ? iv.get_require_up(point) : iv.get_disable_up(point);
    std::multiset<Soft> foo_softs;
    for (const Soft& s : softs(*run, 0))
      if (s.lits == LitVector{lit}) foo_softs.insert(s);
    EXPECT_EQ(foo_softs, (std::multiset<Soft>{{{lit}, row.weight}})) << row.criteria;
  }
}

TEST(Criteria, NotUpToDateAlignedAndRecommends) {
  const std::string doc =
      "package: foo\nversion: 1\nsource: s\nsourceversion: 1\n\n"
      "package: foo\nversion: 2\nsource: s\nsourceversion: 1\n\n"
      "package: foo\nversion: 3\nsource: s\nsourceversion: 2\n\n"
      "package: one\nversion: 1\nrecommends: foo >= 3 | bar\n\n"
      "request: \n";
  auto run = run_document(doc + "install: one\n",
                          RunSettings{"-notuptodate(solution),-aligned(solution,source,sourceversion),"
                                      "-unsat_recommends(solution)"});
  // The recommends are followed by the slice and become one soft clause.
  ASSERT_NE(run->unit("foo", 3), 0);
  LitVector rec{-run->unit("one", 1), run->unit("foo", 3)};
  normalise_clause(rec);
  EXPECT_EQ(softs(*run, 2), (std::multiset<Soft>{{rec, 1}}));
  // foo has one needed version only: no not-up-to-date clause.
  EXPECT_TRUE(softs(*run, 0).empty());

  // An installed name that must stay: being up to date is installing the latest version.
  auto kept = run_document(doc + "install: foo = 1, foo = 2\n", RunSettings{"-notuptodate(solution)"});
  EXPECT_EQ(softs(*kept, 0), (std::multiset<Soft>{{{kept->unit("foo", 3)}, 1}}));
  auto nutd = run_document(doc + "install: foo = 1, foo = 2\n", RunSettings{"-notuptodate(solution)", false, 3, 1, false});
  std::vector<RecordedClause> s = nutd->wrapper.soft_at(0);
  ASSERT_EQ(s.size(), 1u);
  LINT f = 0;
  for (LINT l : s[0].lits)
    if (l != nutd->unit("foo", 3)) f = -l;
  LitVector expect{-f, nutd->unit("foo", 3)};
  normalise_clause(expect);
  EXPECT_EQ(s[0].lits, expect);
  std::vector<LitVector> hard = nutd->wrapper.hard();
  for (unsigned v : {1u, 2u}) {
    LitVector c{-nutd->unit("foo", v), f};
    normalise_clause(c);
    EXPECT_NE(std::find(hard.begin(), hard.end(), c), hard.end()) << v;
  }

  auto al = run_document(doc + "install: foo = 1, foo = 2, foo = 3\n",
                         RunSettings{"-aligned(solution,source,sourceversion)"});
  std::vector<RecordedClause> as = al->wrapper.soft_at(0);
  ASSERT_EQ(as.size(), 1u);  // two groups: one soft clause (-d, -foo3)
  EXPECT_NE(std::find(as[0].lits.begin(), as[0].lits.end(), -al->unit("foo", 3)), as[0].lits.end());
}

// The measures of recommends, versions and attributes over a set reach units that no
// request does: those whose installation a level can reward, and installed ones that can
// be in the set while not installed, and under "-" REMOVED every version of a name whose
// installed units weigh, since any of them keeps the name. Each row's first criterion keeps
// the slice of its set from needing them already; a row may add stanzas to the universe.
TEST(Criteria, TheSliceKeepsWhatTheMeasuresOfASetReach) {
  const std::string universe =
      "preamble: \nproperty: source: string = [\"\"], sourceversion: string = [\"\"], "
      "recommends: vpkgformula = [true!]\n\n"
      "package: a\nversion: 1\ninstalled: true\nrecommends: r\nsource: s\nsourceversion: 1\n\n"
      "package: b\nversion: 1\ninstalled: true\nsource: s\nsourceversion: 1\n\n"
      "package: b\nversion: 2\nsource: s\nsourceversion: 2\n\n"
      "package: n\nversion: 1\nrecommends: r\nsource: s\nsourceversion: 3\n\n"
      "package: r\nversion: 1\n\npackage: q\nversion: 1\n\n";
  struct Row {
    std::string criteria;
    std::set<std::string> needed;
    std::string extra = "";
  } rows[] = {
      // a leaves CHANGED by staying; its recommends are followed.
      {"+count(changed),-unsat_recommends(changed)", {"q1", "a1", "b2", "n1", "r1"}},
      {"-count(new),+unsat_recommends(new)", {"q1", "n1"}},
      {"+unsat_recommends(removed)", {"q1", "a1"}},
      {"-count(up),+aligned(up,source,sourceversion)", {"q1", "b2"}},
      {"+aligned(solution,source,sourceversion)", {"q1", "a1", "b1", "b2", "n1"}},
      // b stays through b2 as well as through b1; so does a through a2.
      {"+count(removed),-aligned(removed,source,sourceversion)", {"q1", "a1", "b1", "b2"}},
      {"+count(removed),-unsat_recommends(removed)", {"q1", "a1", "a2", "r1"}, "package: a\nversion: 2\n\n"},
      // b has an older version installed and not its newest: keeping it leaves REMOVED.
      {"+count(removed),-notuptodate(removed)", {"q1", "b1", "b2"}},
      {"+count(changed),+notuptodate(changed)", {"q1", "b1", "b2", "n1", "r1"}},
  };
  for (const Row& row : rows) {
    auto run = run_document(universe + row.extra + "request: \ninstall: q\n", RunSettings{row.criteria});
    EXPECT_EQ(run->needed(), row.needed) << row.criteria;
  }
}
