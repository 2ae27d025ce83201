// The criteria encodings that count names: their clauses on small documents, their
// optimum cross-checked against the version-counting encodings on generated documents
// where the two measure the same thing, and their level costs against the valuation
// scores everywhere. Also the encoder's small table queries, the literal printer and the
// text buffer of the solution block.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "clauses/basic_clause.hh"
#include "document_run.hh"
#include "encoder/printer.hh"
#include "support/cudf_gen.hh"
#include "support/cudf_oracle.hh"
#include "support/e2e.hh"

using namespace cudf_oracle;

namespace {

std::vector<RecordedClause> added_since(const DocumentRun& run, size_t from) {
  return std::vector<RecordedClause>(run.wrapper.clauses.begin() + from, run.wrapper.clauses.end());
}

// Replaces the soft clauses of the run's criteria with the name-counting encodings, at
// the same levels, then gives the interval variables they made their meaning (chains
// already written are written again: the same clauses, harmless) and solves exactly.
// The hard clauses the criteria encodings added only constrain their own fresh
// variables, so they may stay.
LexResult solve_with_old_encodings(DocumentRun& run) {
  Encoder& enc = run.encoder();
  auto& clauses = run.wrapper.clauses;
  clauses.erase(std::remove_if(clauses.begin(), clauses.end(), [](const RecordedClause& c) { return c.soft; }),
                clauses.end());
  const std::vector<Objective> criteria = enc.get_lexicographic();
  for (size_t i = 0; i < criteria.size(); ++i) {
    const Objective& o = criteria[i];
    EXPECT_EQ(o.function, COUNT);
    if (o.set == NEW) enc.encode_new_old(i, o.sign);
    else if (o.set == REMOVED) enc.encode_removed_old(i, o.sign);
    else if (o.set == CHANGED) enc.encode_changed_old(i, o.sign);
    else
      ADD_FAILURE() << "no name-counting encoding of " << to_string(o, PropertyNames{});
  }
  enc.process_interval_variables();
  return lex_optimise(run.wrapper.formula());
}

Installation installation_of(Encoder& enc, const std::vector<LINT>& model) {
  Installation s;
  for (auto& entry : enc.needed_units_by_name)
    for (const InstallableUnit* u : entry.second)
      if (u->var < model.size() && model[u->var] > 0) s.insert({u->name.str(), u->version});
  return s;
}

// Solves the document under the criteria with both encodings; returns a failure or "".
// With `same_measure` the two measure the same thing on this document, so their optima
// must cost the same under the criteria; in every case the name-counting level costs of
// the "-" criteria are the valuation scores of their model.
std::string cross_check(const std::string& cudf, const std::string& criteria, bool same_measure) {
  RunSettings settings;
  settings.criteria = criteria;
  settings.optimise = true;
  auto current = run_document(cudf, settings);
  settings.optimise = false;
  auto old = run_document(cudf, settings);
  if (current->parse_result != 0 || old->parse_result != 0) return "the document did not parse";
  const LexResult result = solve_with_old_encodings(*old);
  if (result.sat != current->wrapper.result.sat) return "the encodings disagree on satisfiability";
  if (!result.sat) return "";
  Encoder& enc = old->encoder();
  const std::vector<Objective> objectives = enc.get_lexicographic();
  for (size_t i = 0; i < objectives.size(); ++i) {
    const Objective& o = objectives[i];
    if (o.sign) continue;
    const LINT score = o.set == NEW       ? enc.new_score(result.model)
                       : o.set == REMOVED ? -enc.removed_score(result.model)
                                          : -enc.changed_score(result.model);
    if (result.costs[i] != score)
      return "level " + std::to_string(i) + " costs " + std::to_string(result.costs[i]) + ", the score is " +
             std::to_string(score);
  }
  if (!same_measure) return "";
  const Document doc = parse_document(cudf);
  Installation ours;
  if (!parse_solution_block(current->out.str(), ours)) return "no solution printed";
  const std::vector<long long> a = cost_vector(doc, ours, criteria);
  const std::vector<long long> b = cost_vector(doc, installation_of(enc, result.model), criteria);
  if (a != b) return "optimum " + describe(a) + "with the current encodings, " + describe(b) + "with the old";
  return "";
}

}  // namespace

TEST(OldEncodings, ClausesOfOneName) {
  // a has two versions, the first installed; a is requested, so it is in the not-removed set.
  const std::string doc =
      "package: a\nversion: 1\ninstalled: true\n\npackage: a\nversion: 2\n\nrequest: \ninstall: a\n";
  struct Row {
    const char* name;
    bool not_removed;
    std::function<void(Encoder&)> encode;
    // Expected clauses over a1 = 1, a2 = 2 and the first fresh variable 3 (RU / DU
    // interval variables included, they are made first).
    std::vector<std::pair<bool, LitVector>> clauses;  // (soft, literals)
  } rows[] = {
      {"changed -", true, [](Encoder& e) { e.encode_changed_old(0, false); },
       {{false, {1, -3}}, {false, {-2, -3}}, {true, {3}}}},
      {"changed +", true, [](Encoder& e) { e.encode_changed_old(0, true); }, {{true, {-1, 2}}}},
      {"removed - skips a kept name", true, [](Encoder& e) { e.encode_removed_old(0, false); }, {}},
      {"removed -", false, [](Encoder& e) { e.encode_removed_old(0, false); }, {{true, {1, 2}}}},
      {"removed +", false, [](Encoder& e) { e.encode_removed_old(0, true); }, {{true, {3}}}},
      {"new: a was installed", false, [](Encoder& e) { e.encode_new_old(0, true); }, {}},
  };
  for (const Row& row : rows) {
    RunSettings settings{""};
    settings.not_removed = row.not_removed;
    auto run = run_document(doc, settings);
    ASSERT_EQ(run->unit("a", 1), 1);
    ASSERT_EQ(run->unit("a", 2), 2);
    ASSERT_EQ(run->ids.top_id, 2u);
    const size_t before = run->wrapper.clauses.size();
    row.encode(run->encoder());
    std::vector<std::pair<bool, LitVector>> got;
    for (const RecordedClause& c : added_since(*run, before)) {
      got.emplace_back(c.soft, c.lits);
      if (c.soft) EXPECT_EQ(c.weight, 1) << row.name;
    }
    EXPECT_EQ(got, row.clauses) << row.name;
  }
  // removed +: the literal is the interval variable "no version of a from 1 up".
  auto run = run_document(doc, RunSettings{"", false, 3, 1, false});
  run->encoder().encode_removed_old(0, true);
  EXPECT_EQ(run->encoder().interval_variables.disable_up_vars.count(PackageVersion(run->name("a"), 1)), 1u);
}

// Every version conflicts with its own name: one version per name at most, so counting
// names and counting versions agree for new and removed.
TEST(OldEncodings, SameOptimumAsTheCurrentEncodingsOnSingleVersionDocuments) {
  const char* const lists[] = {"-count(removed)", "+count(removed)", "-count(new)", "+count(new)",
                               "-count(removed),+count(new)", "+count(removed),-count(new)"};
  cudf_gen::Options options;
  check_generated(1, env_sample_size("Z2_OLD_ENC_SAMPLES", 16), options, lists,
                  [](const std::string& cudf, const char* criteria, uint64_t) {
                    return cross_check(cudf, criteria, single_version_document(parse_document(cudf)));
                  });
}

// One version per name: a changed name is a changed version.
TEST(OldEncodings, SameOptimumForChangedWithOneVersionPerName) {
  const char* const lists[] = {"-count(changed)", "+count(changed)", "-count(changed),-count(removed)",
                               "+count(new),-count(changed)"};
  cudf_gen::Options options;
  options.max_versions = 1;
  options.names = 6;
  check_generated(1000, env_sample_size("Z2_OLD_ENC_SAMPLES", 16), options, lists,
                  [](const std::string& cudf, const char* criteria, uint64_t) { return cross_check(cudf, criteria, true); });
}

// Several versions of a name together, and many versions (interval variables): the
// name-counting costs are still the scores of the names.
TEST(OldEncodings, LevelCostsAreTheScoresOfNames) {
  const char* const lists[] = {"-count(changed)", "-count(removed),-count(new)", "-count(new),-count(changed)"};
  cudf_gen::Options options;
  options.self_conflict = 0.5;
  check_generated(2000, env_sample_size("Z2_OLD_ENC_SAMPLES", 16) / 2, options, lists,
                  [](const std::string& cudf, const char* criteria, uint64_t) { return cross_check(cudf, criteria, false); });
  options.names = 3;
  options.max_versions = 9;
  options.max_units = 16;
  check_generated(3000, env_sample_size("Z2_OLD_ENC_SAMPLES", 16) / 2, options, lists,
                  [](const std::string& cudf, const char* criteria, uint64_t) { return cross_check(cudf, criteria, false); });
}

TEST(EncoderQueries, InstalledWeightsVersionsAndRequests) {
  const std::string doc =
      "preamble: \nproperty: installedsize: int = [0]\n\n"
      "package: a\nversion: 1\ninstalledsize: 5\ninstalled: true\n\n"
      "package: a\nversion: 3\ninstalledsize: 7\ninstalled: true\n\n"
      "package: a\nversion: 4\nconflicts: b < 3\n\n"
      "package: b\nversion: 2\ninstalled: true\n\n"
      "package: b\nversion: 5\n\n"
      "request: \ninstall: a, b\n";
  auto run = run_document(doc, RunSettings{"-sum(solution,installedsize)"});
  ASSERT_EQ(run->parse_result, 0);
  Encoder& enc = run->encoder();
  const UnitList& a = enc.needed_units_by_name.at(run->name("a"));
  const UnitList& b = enc.needed_units_by_name.at(run->name("b"));
  EXPECT_EQ(enc.count_installed_weight(a, COUNT, 0), 2);
  EXPECT_EQ(enc.count_installed_weight(a, SUM, 0), 12);
  EXPECT_EQ(enc.count_installed_weight(a, SUM, 7), 0) << "no such size name";
  EXPECT_EQ(enc.count_installed_weight(b, SUM, 0), 0) << "no size array";
  EXPECT_EQ(enc.count_installed_weight(a, ALIGNED, 0), 0);
  EXPECT_TRUE(enc.is_any_installed_package(a));
  EXPECT_FALSE(enc.is_any_installed_package(UnitList{a.back()}));
  unsigned v = 0;
  EXPECT_TRUE(enc.latest_installed_package_version(run->name("a"), v));
  EXPECT_EQ(v, 3u);
  EXPECT_FALSE(enc.latest_installed_package_version(run->name("nothing"), v));
  std::vector<unsigned> versions{9};
  enc.to_versions(a, versions);
  EXPECT_EQ(versions, (std::vector<unsigned>{9, 1, 3, 4}));
  EXPECT_EQ(enc.get_top(Objective()), 0);
  EXPECT_EQ(enc.get_top(enc.get_lexicographic()), 1);

  const LINT a1 = run->unit("a", 1), a3 = run->unit("a", 3), a4 = run->unit("a", 4), b2 = run->unit("b", 2),
             b5 = run->unit("b", 5);
  const std::vector<PackageVersions> requests{PackageVersions(run->name("a"), version_operators::GREATER, 1),
                                              PackageVersions(run->name("b"), version_operators::EQUAL, 5)};
  LitVector clause;
  enc.requests_to_clause(requests.begin(), requests.end(), clause);
  EXPECT_EQ(clause, (LitVector{a3, a4, b5}));
  const size_t before = run->wrapper.clauses.size();
  enc.encode_not_self_conflict(a.back(), PackageVersions(run->name("b"), version_operators::LESS, 3));
  const auto added = added_since(*run, before);
  ASSERT_EQ(added.size(), 1u);
  LitVector expected{-a4, -b2};
  normalise_clause(expected);
  EXPECT_EQ(added[0].lits, expected);
  (void)a1;
}

TEST(Printer, WritesNumbers) {
  Printer::VariableNames names{{1, "x"}};
  Printer printer(names);
  struct Row {
    std::vector<LINT> model;
    const char* text;
  } models[] = {
      {{0, 1, -2, 3}, "1 -2 3"}, {{0, 0, 5}, "1 2"}, {{0}, ""}, {{}, ""},
  };
  for (const Row& row : models) {
    for (bool named : {false, true}) {
      std::ostringstream out;
      printer.print_solution(row.model, out, named);
      EXPECT_EQ(out.str(), row.text);
    }
  }
  for (bool named : {false, true}) {
    std::ostringstream out;
    printer.print(LitVector{4, -7}, out, named);
    out << "|";
    printer.print(LitVector{}, out, named);
    out << "|";
    BasicClause empty(LitVector{}), three(LitVector{-1, 2, 30});
    printer.print(&empty, out, named) << "|";
    printer.print(&three, out, named);
    EXPECT_EQ(out.str(), "4 -7||0|-1 2 30 0");
  }
  EXPECT_EQ(printer.print_literal(-12), "-12");
}

// The text buffer of the solution block: whatever the fill when a piece arrives (a piece
// that fits exactly, one that overflows by a byte, one longer than the whole buffer, a
// number of up to 20 digits at the very end), the stream gets every byte in order, and
// nothing before the buffer fills or flush() is called.
TEST(TextBuffer, WritesEveryPieceInOrder) {
  const size_t capacity = 32;  // the smallest the buffer takes
  const uint64_t numbers[] = {0, 7, 4294967295u, 18446744073709551615u};
  for (size_t fill = 0; fill <= capacity; ++fill) {
    for (size_t length = 0; length <= 2 * capacity + 1; ++length) {
      for (uint64_t n : numbers) {
        std::ostringstream out;
        TextBuffer buffer(out, capacity);
        const std::string head(fill, 'a'), piece(length, 'b');
        buffer.append(head);
        EXPECT_EQ(out.str(), "") << fill;  // a full buffer is written by the next piece
        buffer.append(piece);
        buffer.append(n);
        buffer.append(std::string_view("\n"));
        buffer.flush();
        EXPECT_EQ(out.str(), head + piece + std::to_string(n) + "\n") << fill << " " << length << " " << n;
      }
    }
  }
  // Many short fields, the buffer filling many times over.
  std::ostringstream out, expected;
  TextBuffer buffer(out, capacity);
  for (uint64_t i = 0; i < 1000; ++i) {
    buffer.append(std::string_view("package: p"));
    buffer.append(i * 977);
    buffer.append(std::string_view("\n\n"));
    expected << "package: p" << i * 977 << "\n\n";
  }
  buffer.flush();
  EXPECT_EQ(out.str(), expected.str());
}
