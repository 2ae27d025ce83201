// The mode names --mode accepts, and nothing near them.
#include <gtest/gtest.h>

#include <string>

#include "engines/engine_options.hh"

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

}  // namespace
