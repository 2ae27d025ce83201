// Helpers of the end-to-end suites that run the zizuza2 program: readable forms of
// installations and cost vectors for failure reports, the level costs and status lines a
// run prints, the real documents unpacked into a temporary folder, and a run in a given
// mode.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/cudf_gen.hh"
#include "support/cudf_oracle.hh"
#include "support/run.hh"

namespace cudf_oracle {

// Every built-in criteria list and two user lists mixing "-" and "+" criteria: the lists
// the end-to-end suites of the exact modes run each generated document under.
extern const char* const kProgramCriteria[9];

// "name=version " per package, in the installation's order.
std::string describe(const Installation& s);
// Each entry followed by a space.
std::string describe(const std::vector<long long>& v);
std::string describe(const std::vector<std::string>& v);

// The text after "o " of each cost line of a run, one per solved level, in order.
std::vector<std::string> level_costs(const std::string& out);

// The status and cost lines of a run ("s ...", "o ..."), in order.
std::vector<std::string> status_lines(const std::string& out);

// The lines outside the solution block that a mode without status lines must not print,
// each followed by a newline: status and cost lines, and progress lines ("c Min ...",
// "c SAT ...").
std::string status_and_progress_lines(const std::string& out);

// Unpacks the real document NAME (bench/real/NAME.cudf.xz of the shared folder) into dir as
// NAME.cudf and returns its path; a failing xz is reported as a non-fatal test failure.
std::string decompress_real(const TempDir& dir, const std::string& name);

// zizuza2 -m MODE -c CRITERIA [FLAGS...] PROBLEM
RunResult run_zizuza2(const std::string& mode, const std::string& criteria, const std::string& problem,
                      const std::vector<std::string>& flags = {});

// The number in the environment variable, or fallback when it is not set.
uint64_t env_sample_size(const char* variable, uint64_t fallback);

// Runs check(cudf, criteria, seed) on the documents generated from the seeds
// [first, first + count) under each criteria list. check returns a failure description or
// "": the first failure is reported with its seed, criteria and document, and ends the loop.
template <typename Check, typename CriteriaLists>
void check_generated(uint64_t first, uint64_t count, const cudf_gen::Options& options,
                     const CriteriaLists& criteria_lists, Check check) {
  for (uint64_t seed = first; seed < first + count; ++seed) {
    const std::string cudf = cudf_gen::generate(seed, options);
    for (const char* criteria : criteria_lists) {
      const std::string failure = check(cudf, criteria, seed);
      EXPECT_EQ(failure, "") << "seed " << seed << ", criteria " << criteria << "\n" << cudf;
      if (!failure.empty()) return;
    }
  }
}

// The run printed a solution that cudf-check accepts and whose cost vector is optimum.
// Fatal failures end only this helper: call it under ASSERT_NO_FATAL_FAILURE.
void expect_accepted_optimum(const TempDir& dir, const std::string& problem, const RunResult& run,
                             const std::string& criteria, const std::vector<long long>& optimum);

}  // namespace cudf_oracle
