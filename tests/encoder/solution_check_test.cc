// The solution reader, the solution checker and the valuation scores: the reader on
// solution files, the checker's unit clauses and verdicts on a recording back end and end
// to end on the program's back end against cudf-check, the scores on small valuations
// and on optimal solutions against the level costs.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "document_run.hh"
#include "engines/bmo_wrap.hh"
#include "engines/engine_options.hh"
#include "support/cudf_gen.hh"
#include "support/cudf_oracle.hh"
#include "support/e2e.hh"
#include "support/run.hh"

using namespace cudf_oracle;

namespace {

std::set<std::string> as_text(const SolutionReader& reader) {
  std::set<std::string> out;
  for (const PackageVersion& pv : reader.solution) out.insert(pv.name.str() + "=" + std::to_string(pv.version));
  return out;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The valuation of a run in which exactly the listed (name, version) units are true.
std::vector<LINT> valuation(DocumentRun& run, std::initializer_list<std::pair<const char*, unsigned>> installed) {
  std::vector<LINT> v(run.ids.top_id + 1);
  for (size_t i = 1; i < v.size(); ++i) v[i] = -static_cast<LINT>(i);
  for (const auto& p : installed) {
    const LINT var = run.unit(p.first, p.second);
    EXPECT_NE(var, 0) << p.first << " " << p.second << " is not needed";
    if (var) v[var] = var;
  }
  return v;
}

}  // namespace

TEST(SolutionReader, ReadsTheInstalledStanzas) {
  struct Row {
    const char* text;
    std::set<std::string> expected;
  } rows[] = {
      {"package: a\nversion: 1\ninstalled: true\n\n", {"a=1"}},
      {"package: a\nversion: 1\ninstalled: false\n", {}},
      {"package: a\ninstalled: true\nversion: 2\n", {"a=2"}},
      {"package:  l ib\tx \nversion: 1 2 \ninstalled: true\n", {"libx=12"}},
      // A stanza missing a line adds nothing, and does not lend its lines to the next one.
      {"package: a\ninstalled: true\n\npackage: b\nversion: 3\ninstalled: true\n", {"b=3"}},
      {"package: a\nversion: 1\n\npackage: b\ninstalled: true\n", {}},
      {"version: 1\ninstalled: true\npackage: a\nversion: 2\ninstalled: true\n", {"a=2"}},
      // Once closed, a stanza ignores further lines until the next package line.
      {"package: a\nversion: 1\ninstalled: true\nversion: 5\ninstalled: true\n", {"a=1"}},
      {"# beginning of solution from zizuza2\npackage: a\nversion: 1\ninstalled: true\n\n"
       "package: b\nversion: 7\ninstalled: true\n\n# end of solution from zizuza2\n",
       {"a=1", "b=7"}},
      {"package: a\nversion: 4294967296\ninstalled: true\n\npackage: b\nversion: 4294967295\ninstalled: true\n",
       {"b=4294967295"}},
      {"package: a\nversion: 1\ninstalled: true\npackage: a\nversion: 2\ninstalled: true\n", {"a=1", "a=2"}},
  };
  TempDir dir;
  for (const Row& row : rows) {
    NameTable names;
    SolutionReader reader(&names);
    EXPECT_TRUE(reader.read(dir.write("s.sol", row.text).c_str())) << row.text;
    EXPECT_EQ(as_text(reader), row.expected) << row.text;
  }
}

TEST(SolutionReader, NamesShareTheDocumentsInternedStrings) {
  NameTable names;
  const Name foo = names.intern("foo");
  SolutionReader reader(&names);
  TempDir dir;
  ASSERT_TRUE(reader.read(dir.write("s.sol", "package: foo\nversion: 1\ninstalled: true\n\n"
                                             "package: bar\nversion: 2\ninstalled: true\n")
                              .c_str()));
  bool found = false;
  const Name bar = names.find("bar", found);
  ASSERT_TRUE(found);
  EXPECT_EQ(reader.solution.count(PackageVersion(foo, 1)), 1u);
  EXPECT_EQ(reader.solution.count(PackageVersion(bar, 2)), 1u);
  for (const PackageVersion& pv : reader.solution) EXPECT_TRUE(pv.name == foo || pv.name == bar);
}

TEST(SolutionReader, AFileThatDoesNotOpenIsReported) {
  TempDir dir;
  for (const std::string& path : {dir.path() + "/missing.sol", dir.path()}) {
    NameTable names;
    SolutionReader reader(&names);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(reader.read(path.c_str())) << path;
    EXPECT_TRUE(contains(testing::internal::GetCapturedStderr(), "Failed to read the solution file " + path));
  }
  // The parser object acts on it: the run ends instead of checking an empty solution.
  RecordingWrapper wrapper;
  IDManager ids;
  Encoder encoder(wrapper, ids);
  ConverterMem converter(encoder, PropertyNames{});
  const std::string missing = dir.path() + "/missing.sol";
  EXPECT_EXIT(converter.solution_check(missing.c_str()), testing::ExitedWithCode(1),
              "Failed to read the solution file");
}

namespace {

// a needs b; b has two versions; c is out of reach of the request.
const char* const kSmallDoc =
    "package: a\nversion: 1\ndepends: b\n\n"
    "package: b\nversion: 1\n\n"
    "package: b\nversion: 2\n\n"
    "package: c\nversion: 1\n\n"
    "request: \ninstall: a\n";

}  // namespace

TEST(SolutionCheck, ForcesTheInstallationWithUnitClauses) {
  struct Row {
    const char* solution;
    bool solved;  // the back end solves the hard clauses
    const char* verdict;
    std::set<std::string> units;  // the check's clauses, "a1" / "-b1"
    std::vector<std::string> sliced;
  } rows[] = {
      {"package: a\nversion: 1\ninstalled: true\n\npackage: b\nversion: 2\ninstalled: true\n\n"
       "package: c\nversion: 1\ninstalled: true\n",
       true, "is sol", {"a1", "b2", "-b1"}, {"[c,1]"}},
      {"package: a\nversion: 1\ninstalled: true\n", true, "is not sol", {"a1", "-b1", "-b2"}, {}},
      // The install request is not met.
      {"package: b\nversion: 1\ninstalled: true\n", true, "is not sol", {"b1", "-a1", "-b2"}, {}},
      {"package: a\nversion: 1\ninstalled: true\npackage: b\nversion: 1\ninstalled: true\n", false, "is not sol",
       {"a1", "b1", "-b2"}, {}},
  };
  TempDir dir;
  const auto plain = run_document(kSmallDoc);
  for (const Row& row : rows) {
    const std::string path = dir.write("s.sol", row.solution);
    RunSettings settings;
    settings.optimise = row.solved;
    settings.hard_only = true;
    testing::internal::CaptureStderr();
    auto run = run_document(kSmallDoc, settings, check_solution_file(path));
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(run->parse_result, 0);
    EXPECT_EQ(run->wrapper.solve_calls, 1);
    // The check comes after the whole encoding: its clauses are the recorded tail.
    const auto& clauses = run->wrapper.clauses;
    ASSERT_EQ(clauses.size(), plain->wrapper.clauses.size() + row.units.size()) << row.solution;
    std::set<std::string> units;
    for (size_t i = plain->wrapper.clauses.size(); i < clauses.size(); ++i) {
      ASSERT_FALSE(clauses[i].soft);
      ASSERT_EQ(clauses[i].lits.size(), 1u);
      const LINT l = clauses[i].lits[0];
      for (const char* n : {"a", "b"})
        for (unsigned v : {1u, 2u})
          if (run->unit(n, v) == (l < 0 ? -l : l)) units.insert((l < 0 ? "-" : "") + std::string(n) + std::to_string(v));
    }
    EXPECT_EQ(units, row.units) << row.solution;
    std::string expected = "not solving,cs\ncheking solution\n";
    for (const std::string& s : row.sliced) expected += "using sliced pck: " + s + "\n";
    expected += std::string(row.verdict) + "\n";
    if (std::string(row.verdict) == "is sol") expected += "Vorared min unsat: 0\n";
    EXPECT_EQ(err, expected) << row.solution;
    EXPECT_EQ(run->out.str(), "") << "the check prints no solution";
  }
}

namespace {

// One in-process run of the document on the program's back end, checking the solution
// file; returns what the encoder wrote on standard error.
std::string check_on_program_back_end(const std::string& cudf, const std::string& criteria, const std::string& path) {
  EngineOptions options;
  IDManager ids;
  BMOWrapper wrapper(ids, options);
  Encoder encoder(wrapper, ids);
  std::ostringstream out;
  RunSettings settings;
  settings.criteria = criteria;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int parsed = parse_document(encoder, cudf, settings, out, check_solution_file(path));
  const std::string err = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(parsed, 0);
  return err;
}

bool meets(const Document& doc, const std::pair<std::string, unsigned>& q, const std::vector<Constraint>& alternatives) {
  for (const Constraint& c : alternatives)
    if (satisfies(doc, Installation{q}, c)) return true;
  return false;
}

// The solution with every installed package that meets one alternative of one of p's
// dependencies taken out, p staying: that dependency is broken. p is a package that the
// encoding has a variable for (`encoded`). False when the solution has no such dependency.
template <class Encoded>
bool break_one_dependency(const Document& doc, const Installation& solution, Encoded encoded, Installation& broken) {
  for (const Package& p : doc.packages) {
    const std::pair<std::string, unsigned> self(p.name, p.version);
    if (!solution.count(self) || !encoded(self)) continue;
    for (const auto& alternatives : p.depends) {
      if (meets(doc, self, alternatives)) continue;
      Installation rest;
      for (const auto& q : solution)
        if (!meets(doc, q, alternatives)) rest.insert(q);
      broken = rest;
      return true;
    }
  }
  return false;
}

}  // namespace

// Solutions that cudf-check accepts (ours, and aspcud's) are "is sol"; the same with one
// dependency broken, which cudf-check rejects, is "is not sol".
TEST(SolutionCheck, AgreesWithCudfCheckEndToEnd) {
  TempDir dir;
  int accepted = 0, broken_count = 0;
  cudf_gen::Options options;
  for (uint64_t seed = 1; seed <= env_sample_size("Z2_CHECK_SAMPLES", 12); ++seed) {
    const std::string cudf = cudf_gen::generate(seed, options);
    const std::string problem = dir.write("problem.cudf", cudf);
    const Document doc = parse_document(cudf);
    RunSettings settings;
    settings.optimise = true;
    auto run = run_document(cudf, settings);
    std::vector<Installation> solutions;
    Installation ours;
    if (parse_solution_block(run->out.str(), ours)) solutions.push_back(ours);
    AspcudResult asp = run_aspcud(problem, "paranoid", dir.path());
    if (asp.ran && !asp.unsat) solutions.push_back(asp.solution);
    for (const Installation& s : solutions) {
      if (!cudf_check(problem, dir.write("s.sol", solution_text(s))).accepted) continue;
      ++accepted;
      const std::string sol = dir.write("s.sol", solution_text(s));
      EXPECT_TRUE(contains(check_on_program_back_end(cudf, "paranoid", sol), "\nis sol\n"))
          << "seed " << seed << ": " << describe(s) << "\n" << cudf;
      Installation broken;
      auto encoded = [&](const std::pair<std::string, unsigned>& q) { return run->unit(q.first, q.second) != 0; };
      if (!break_one_dependency(doc, s, encoded, broken)) continue;
      const std::string bad = dir.write("broken.sol", solution_text(broken));
      ASSERT_FALSE(cudf_check(problem, bad).accepted) << describe(broken);
      ++broken_count;
      EXPECT_TRUE(contains(check_on_program_back_end(cudf, "paranoid", bad), "\nis not sol\n"))
          << "seed " << seed << ": " << describe(broken) << "\n" << cudf;
    }
  }
  EXPECT_GT(accepted, 0);
  EXPECT_GT(broken_count, 0);
}

TEST(ValuationScores, CountTheNamesOfEachMeasure) {
  const std::string doc =
      "package: x\nversion: 1\ninstalled: true\n\n"
      "package: y\nversion: 1\n\n"
      "package: y\nversion: 2\n\n"
      "package: r\nversion: 1\nrecommends: false!\nrecommends: y, f\n\n"
      "package: g\nversion: 1\nprovides: f\n\n"
      "request: \ninstall: r\n";
  struct Row {
    std::initializer_list<std::pair<const char*, unsigned>> installed;
    int removed, notuptodate, recommends, fresh, changed;
  } rows[] = {
      {{{"x", 1}}, 0, 0, 0, 0, 0},
      {{}, -1, 0, 0, 0, -1},
      // The lower of two versions: not up to date; a new name counts once.
      {{{"y", 1}}, -1, -1, 0, 1, -2},
      {{{"y", 1}, {"y", 2}}, -1, 0, 0, 1, -2},
      {{{"x", 1}, {"y", 2}}, 0, 0, 0, 1, -1},
      // r: the empty alternative list is never met; y and f only when installed.
      {{{"x", 1}, {"r", 1}}, 0, 0, -3, 1, -1},
      {{{"x", 1}, {"r", 1}, {"y", 2}}, 0, 0, -2, 2, -2},
      // The feature is met only through its provider being true.
      {{{"x", 1}, {"r", 1}, {"g", 1}}, 0, 0, -2, 2, -2},
      {{{"r", 1}, {"g", 1}, {"y", 1}}, -1, -1, -1, 3, -4},
  };
  auto run = run_document(doc, RunSettings{"-unsat_recommends(solution),-count(removed),-notuptodate(solution)"});
  ASSERT_EQ(run->parse_result, 0);
  Encoder& enc = run->encoder();
  for (const Row& row : rows) {
    const std::vector<LINT> v = valuation(*run, row.installed);
    std::string context;
    for (const auto& p : row.installed) context += std::string(p.first) + std::to_string(p.second) + " ";
    EXPECT_EQ(enc.removed_score(v), row.removed) << context;
    EXPECT_EQ(enc.notuptodate_score(v), row.notuptodate) << context;
    EXPECT_EQ(enc.recommends_score(v), row.recommends) << context;
    EXPECT_EQ(enc.new_score(v), row.fresh) << context;
    EXPECT_EQ(enc.changed_score(v), row.changed) << context;
    std::ostringstream text;
    enc.print_valuation(text, v);
    EXPECT_EQ(text.str(), "removed (" + std::to_string(row.removed) + "),not up-to-date (" +
                              std::to_string(row.notuptodate) + "),recommends (" + std::to_string(row.recommends) +
                              "),new (" + std::to_string(row.fresh) + ")");
    testing::internal::CaptureStderr();
    enc.paranoid_score(v);
    enc.trendy_score(v);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "score[" + std::to_string(row.recommends) + "," + std::to_string(row.changed) + "]\ntrendy score[" +
                  std::to_string(row.removed) + "," + std::to_string(row.notuptodate) + "," +
                  std::to_string(row.recommends) + "," + std::to_string(row.fresh) + "]\n");
  }
}

TEST(ValuationScores, InstalledQueriesOnFeatures) {
  const std::string doc =
      "package: a\nversion: 1\nprovides: f = 2\ninstalled: true\n\n"
      "package: b\nversion: 1\nprovides: f\n\n"
      "package: c\nversion: 1\nprovides: h = 3\ninstalled: true\n\n"
      "request: \ninstall: f > 1\n";
  auto run = run_document(doc, RunSettings{""});
  Encoder& enc = run->encoder();
  const Name f = run->name("f"), h = run->name("h");
  // In the input: c provides h though the slice does not reach it.
  EXPECT_TRUE(enc.is_installed_feature(PackageVersion(f, 2)));
  EXPECT_FALSE(enc.is_installed_feature(PackageVersion(f, 0)));
  EXPECT_TRUE(enc.is_installed_feature(PackageVersion(h, 3)));
  // In a valuation only needed providers count.
  const auto only_b = valuation(*run, {{"b", 1}});
  EXPECT_TRUE(enc.is_any_installed_feature(f, version_operators::GREATER, 5, only_b)) << "unversioned provide";
  const auto only_a = valuation(*run, {{"a", 1}});
  EXPECT_TRUE(enc.is_any_installed(PackageVersions(f, version_operators::EQUAL, 2), only_a));
  EXPECT_FALSE(enc.is_any_installed(PackageVersions(f, version_operators::GREATER, 2), only_a));
  EXPECT_FALSE(enc.is_installed_feature(PackageVersion(h, 3), only_a));
}

// With print_valuation_enabled the solution block is preceded, on standard error, by the
// scores of the printed model; where the criteria measure the same thing per name, those
// scores are the level costs the back end prints.
TEST(ValuationScores, PrintedScoresEqualTheLevelCosts) {
  const std::string criteria = "-count(removed),-notuptodate(solution),-unsat_recommends(solution),-count(new)";
  cudf_gen::Options options;
  int compared = 0;
  for (uint64_t seed = 1; seed <= env_sample_size("Z2_CHECK_SAMPLES", 12) * 2; ++seed) {
    const std::string cudf = cudf_gen::generate(seed, options);
    if (!single_version_document(parse_document(cudf))) continue;
    EngineOptions program_options;
    IDManager ids;
    BMOWrapper wrapper(ids, program_options);
    Encoder encoder(wrapper, ids);
    std::ostringstream out;
    RunSettings settings;
    settings.criteria = criteria;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    parse_document(encoder, cudf, settings, out, [](ConverterMem&, Encoder& e) { e.print_valuation_enabled = true; });
    std::cout.flush();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string status = testing::internal::GetCapturedStdout();
    if (!wrapper.has_solution()) continue;
    const std::vector<std::string> costs = level_costs(status);
    ASSERT_EQ(costs.size(), 4u) << status;
    Encoder& enc = encoder;
    const std::vector<LINT>& model = wrapper.get_model();
    EXPECT_EQ(costs, (std::vector<std::string>{std::to_string(-enc.removed_score(model)),
                                                std::to_string(-enc.notuptodate_score(model)),
                                                std::to_string(-enc.recommends_score(model)),
                                                std::to_string(enc.new_score(model))}))
        << "seed " << seed << "\n" << cudf;
    std::ostringstream line;
    enc.print_valuation(line, model);
    EXPECT_TRUE(contains(err, ")\n" + line.str() + "\nVorared min unsat: 0\n")) << err;
    EXPECT_TRUE(contains(out.str(), "# beginning of solution from zizuza2\n"));
    ++compared;
  }
  EXPECT_GT(compared, 3);
}

// With solving turned off the formula is dumped as a diagnostic, on standard error.
TEST(SolutionCheck, NotSolvingDumpsOnStandardError) {
  struct DumpingWrapper : RecordingWrapper {
    void dump(std::ostream& out) override { out << "formula\n"; }
  } wrapper;
  IDManager ids;
  Encoder encoder(wrapper, ids);
  std::ostringstream out;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  parse_document(encoder, kSmallDoc, RunSettings(), out,
                 [](ConverterMem&, Encoder& e) { e.solving_enabled = false; });
  std::cout.flush();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(err, "not solving\nformula\n");
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(wrapper.solve_calls, 0);
}
