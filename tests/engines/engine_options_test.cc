// The mode names --mode accepts, and nothing near them; the rows of the mode table that
// build the core-guided algorithms and refuse weighted levels.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engines/bmo_ext.hh"
#include "engines/engine_options.hh"
#include "engines/wms_base.hh"

namespace {

TEST(EngineMode, EveryNameParsesToItsModeAndBack) {
  const struct {
    const char* name;
    EngineMode mode;
  } rows[] = {
      {"binc", EngineMode::binc}, {"bincb", EngineMode::bincb}, {"rodozo", EngineMode::rodozo},
      {"msu1", EngineMode::msu1}, {"msu3", EngineMode::msu3},   {"pm2", EngineMode::pm2},
      {"pm2l", EngineMode::pm2l}, {"sat4j", EngineMode::sat4j},
  };
  for (const auto& r : rows) {
    EngineMode m = EngineMode::msu1;
    EXPECT_TRUE(parse_engine_mode(r.name, m)) << r.name;
    EXPECT_EQ(m, r.mode) << r.name;
    EXPECT_EQ(std::string(engine_mode_name(r.mode)), r.name);
  }
}

TEST(EngineMode, OtherTextsAreRefusedAndLeaveTheModeAlone) {
  for (const char* text : {"", "MSU1", "msu", "wpm2", "sat4j ", " msu3", "pm2l\n"}) {
    EngineMode m = EngineMode::bincb;
    EXPECT_FALSE(parse_engine_mode(text, m)) << text;
    EXPECT_EQ(m, EngineMode::bincb) << text;
  }
}

// Over the hard clauses -1 | -2 and -2 | -3, the soft unit clauses 1, 2, 3 of the weights
// w cost w2 (2 false) or w1 + w3 (1 and 3 false), whichever is less.
LINT level_optimum_of_row(const ModeRow& row, const MSWeights& given) {
  MSClauses hard, soft;
  for (auto lits : {std::vector<int>{-1, -2}, std::vector<int>{-2, -3}}) {
    hard.push_back(new MSClause());
    for (int l : lits) hard.back()->push(to_ms_lit(l));
  }
  for (int v = 1; v <= 3; ++v) {
    soft.push_back(new MSClause());
    soft.back()->push(to_ms_lit(v));
  }
  MSWeights weights = given;
  IDManager ids;
  ids.top_id = 3;
  std::unique_ptr<WMSAlgo> algorithm(
      row.make_algorithm({hard, soft, weights, ids, -1.0, false, true, false, false}));
  const uint8_t status = algorithm->solve();
  const LINT cost = status == MS_TRUE ? algorithm->level_cost() : -1;
  // Cores and bounds the algorithm added are its own; the given clauses are ours.
  for (std::size_t i = 2; i < algorithm->hard_clauses.size(); ++i) delete algorithm->hard_clauses[i];
  algorithm.reset();
  for (MSClause* c : hard) delete c;
  for (MSClause* c : soft) delete c;
  return cost;
}

// Each row's driver; a core-guided row's algorithm reaches the level's optimum, on a
// weighted level too unless the row refuses one, as PM2 does with its own message.
TEST(ModeTable, RowsBuildTheirDriversAlgorithmsAndRefusals) {
  const struct {
    const char* name;
    ModeDriver driver;
    bool refuses_weighted;
  } rows[] = {
      {"binc", ModeDriver::core_guided, false}, {"bincb", ModeDriver::core_guided, false},
      {"rodozo", ModeDriver::rodozo, false},    {"msu1", ModeDriver::core_guided, false},
      {"msu3", ModeDriver::core_guided, false}, {"pm2", ModeDriver::core_guided, true},
      {"pm2l", ModeDriver::core_guided, true},  {"sat4j", ModeDriver::sat4j, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EngineMode mode = EngineMode::msu1;
    ASSERT_TRUE(parse_engine_mode(r.name, mode));
    const ModeRow& row = mode_row(mode);
    EXPECT_EQ(row.mode, mode);
    EXPECT_EQ(row.driver, r.driver);
    ASSERT_EQ(row.make_algorithm != nullptr, r.driver == ModeDriver::core_guided);
    ASSERT_EQ(row.refuse_weighted != nullptr, r.refuses_weighted);
    if (row.make_algorithm != nullptr) EXPECT_EQ(level_optimum_of_row(row, {1, 1, 1}), 1);
    if (!r.refuses_weighted) {
      if (row.make_algorithm != nullptr) EXPECT_EQ(level_optimum_of_row(row, {1, 3, 1}), 2);
      continue;
    }
    row.refuse_weighted({1, 1, 1});  // unweighted: taken
    for (const MSWeights& weighted : {MSWeights{1, 3}, MSWeights{2, 2}})
      EXPECT_EXIT(row.refuse_weighted(weighted), testing::ExitedWithCode(1),
                  "^Error! Currently the WPM2 algorithm is not supported.\n$");
  }
}

}  // namespace
