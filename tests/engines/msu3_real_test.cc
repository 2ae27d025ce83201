// Modes msu3, binc and bincb on the real 64,000-package documents: the solutions pass
// cudf-check and reach the optima that aspcud found (bench/real/README.md).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cudf_oracle.hh"
#include "support/e2e.hh"
#include "support/run.hh"

using namespace cudf_oracle;

namespace {

struct RealCase {
  const char* document;
  const char* criteria;
  const char* mode;
  bool calc_lb;
  // Expected cost vector for the row's criteria, compared as a whole: {0, 2} means cost 0 on the
  // first criterion and 2 on the second.
  std::vector<long long> optimum;
};

TEST(Msu3RealDocuments, ReachTheKnownOptima) {
  const RealCase cases[] = {
      {"install-mta-swap", "paranoid", "msu3", false, {0, 2}},
      {"install-mta-swap", "paranoid", "binc", true, {0, 2}},
      {"install-mta-swap", "paranoid", "bincb", false, {0, 2}},
      {"remove-perl-base", "paranoid", "binc", false, {27, 27}},
  };
  TempDir dir;
  std::string loaded, problem;
  for (const RealCase& c : cases) {
    SCOPED_TRACE(std::string(c.document) + " " + c.mode + (c.calc_lb ? " --calc-lb" : ""));
    // Only the last document is remembered, so rows sharing one must stay adjacent: the three
    // install-mta-swap rows decompress once, and remove-perl-base triggers the second load.
    if (loaded != c.document) problem = decompress_real(dir, loaded = c.document);
    const std::vector<std::string> flags = c.calc_lb ? std::vector<std::string>{"--calc-lb"} : std::vector<std::string>{};
    RunResult run = run_zizuza2(c.mode, c.criteria, problem, flags);
    // A fatal failure inside the helper returns only from the helper; this macro ends the test
    // too, so later rows don't run.
    ASSERT_NO_FATAL_FAILURE(expect_accepted_optimum(dir, problem, run, c.criteria, c.optimum));
  }
}

}  // namespace
