// The OPB files that mode "sat4j" writes, read back by the translator's reader through the
// test driver and solved to the cost that sat4j finds. Kept apart from the translator's
// headers: the sat4j driver brings MiniSat's, whose names clash with the translator's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "support/driver_fixture.hh"
#include "engines/bmo_sat4j.hh"
#include "support/run.hh"

namespace {

struct Answer {
  std::string status;
  std::string cost;  // the last "o " value, empty without one
};

Answer answerOf(const std::string& out) {
  Answer a;
  for (const std::string& line : split_lines(out)) {
    if (line.rfind("s ", 0) == 0) a.status = line.substr(2);
    if (line.rfind("o ", 0) == 0) a.cost = line.substr(2);
  }
  return a;
}

}  // namespace

TEST(PbOpbSolve, FilesOfModeSat4jSolveToTheCostSat4jFinds) {
  setenv("CLASSPATH", "/usr/share/java/org.sat4j.core.jar:/usr/share/java/org.sat4j.pb.jar", 1);
  std::mt19937 rng(31337);
  TempDir dir;
  int compared = 0;
  for (int round = 0; round < 3; ++round) {
    small_formula::Formula p;
    p.nvars = 5 + rng() % 4;
    auto clause = [&](int len) { return random_clause(rng, p.nvars, len); };
    for (int i = 0; i < 3 + static_cast<int>(rng() % 5); ++i) p.hard.push_back(clause(2 + rng() % 2));
    for (int l = 0; l < 2; ++l) {
      p.levels.emplace_back();
      for (int i = 0; i < 2 + static_cast<int>(rng() % 5); ++i) {
        const small_formula::Clause c = clause(1 + rng() % 3);  // drawn before its weight
        p.levels.back().emplace_back(LINT(1 + rng() % 9), c);
      }
    }
    Inputs in(p);
    in.options.mode = EngineMode::sat4j;
    BMOSat4j driver(in.ids, in.hard, in.soft, in.weights, in.options);
    for (unsigned long level = 0; level < p.levels.size(); ++level) {
      std::string path = dir.path() + "/level" + std::to_string(level) + ".opb";
      driver.dump_formula(level, &path[0]);
      SCOPED_TRACE(read_file(path));
      Answer sat4j = answerOf(run_program({"java", "org.sat4j.pb.LanceurPseudo2007", path}).out);
      RunResult ours = run_program({bin_path("pb_opb_driver"), path});
      EXPECT_EQ(ours.exit_code, 0);
      Answer mine = answerOf(ours.out);
      EXPECT_EQ(mine.status, sat4j.status);
      EXPECT_EQ(mine.cost, sat4j.cost);
      if (sat4j.status != "OPTIMUM FOUND") break;
      ++compared;
      driver.level_results[level] = std::atoll(sat4j.cost.c_str());
    }
    for (MSClause* c : in.hard) delete c;
    for (MSClauses& level : in.soft)
      for (MSClause* c : level) delete c;
  }
  EXPECT_GE(compared, 3);
}
