// Every weighted encoding inside the engines: msu3 and binc, run in-process on generated
// documents, reach under each other pseudo-Boolean code (their bound then translated by
// encode_atmost_pb) the same optimum as on their default path with the incremental bound.
// The weighted levels come from the size criteria.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "encodings/pbenc.hh"
#include "encodings/wms_pbenc.hh"
#include "engines/bmo_wrap.hh"
#include "engines/wms_msu3.hh"
#include "frontend/converter_mem.hh"
#include "frontend/criteria.hh"
#include "encoder/encoder.hh"
#include "engines/engine_options.hh"
#include "frontend/parser.hh"
#include "support/cudf_gen.hh"
#include "support/e2e.hh"

namespace {

// Sanitizer builds run fewer documents.
#ifdef Z2_SANITIZED_BUILD
constexpr uint64_t kDocuments = 3, kSolved = 4;
#else
constexpr uint64_t kDocuments = 8, kSolved = 12;
#endif

// The "o " lines of one run of the document, as main runs it, under the code.
std::vector<std::string> level_costs(const std::string& cudf, const std::string& mode,
                                     const std::string& criteria_text, int32_t code) {
  pb_encoding = code;
  EngineOptions options;
  EXPECT_TRUE(parse_engine_mode(mode, options.mode)) << mode;
  std::vector<Objective> criteria;
  PropertyNames properties;
  EXPECT_TRUE(build_criteria(criteria_text, criteria, properties));
  IDManager ids;
  std::ostringstream solution;
  testing::internal::CaptureStdout();
  {
    BMOWrapper wrapper(ids, options);
    Encoder enc(wrapper, ids);
    enc.edges_enabled = 1;
    enc.interval_threshold = 3;
    enc.not_removed_enabled = true;
    enc.set_lexicographic(criteria, properties);
    enc.output_stream = &solution;
    ConverterMem converter(enc, properties);
    std::istringstream in(cudf);
    EXPECT_TRUE(read_document(in, properties, converter));
    enc.encode();
    enc.solution();
  }
  std::string out = testing::internal::GetCapturedStdout();
  pb_encoding = PB_ENC_BDD;
  return cudf_oracle::level_costs(out);
}

TEST(PbCodesInEngines, SameOptimumAsTheDecisionDiagrams) {
  const char* const criteria[] = {"paranoid-size", "trendy-size",
                                  "+count(removed),-sum(changed,installedsize)"};
  const int32_t codes[] = {PB_ENC_SORTERS, PB_ENC_WARNERS, PB_ENC_WARNERS_OPT, 5, PB_ENC_SWC};
  cudf_gen::Options gen;
  for (const char* mode : {"msu3", "binc"}) {
    uint64_t solved = 0;
    // Translations of the bound per code: a code that never reached its encoding proves
    // nothing by giving the same costs.
    std::vector<uint64_t> translated(sizeof codes / sizeof codes[0], 0);
    auto check = [&](const std::string& cudf, const char* c, uint64_t) {
      // A document whose request cannot be met has no level to solve, under every code.
      std::vector<std::string> reference = level_costs(cudf, mode, c, PB_ENC_BDD);
      if (!reference.empty()) ++solved;
      for (std::size_t i = 0; i < translated.size(); ++i) {
        const int32_t code = codes[i];
        const uint64_t before = WMSU3::translations;
        std::vector<std::string> got = level_costs(cudf, mode, c, code);
        translated[i] += WMSU3::translations - before;
        if (got != reference)
          return std::string(mode) + " under code " + std::to_string(code) + ": costs " +
                 cudf_oracle::describe(got) + "instead of " + cudf_oracle::describe(reference);
      }
      return std::string();
    };
    cudf_oracle::check_generated(1, kDocuments, gen, criteria, check);
    // A level whose bound never binds (every relaxed clause falsified at the optimum)
    // translates nothing: a few more documents while some code has not run yet.
    for (uint64_t seed = kDocuments + 1; seed <= 4 * kDocuments; ++seed) {
      if (std::find(translated.begin(), translated.end(), uint64_t(0)) == translated.end()) break;
      cudf_oracle::check_generated(seed, 1, gen, criteria, check);
    }
    EXPECT_GE(solved, kSolved) << mode;
    for (std::size_t i = 0; i < translated.size(); ++i)
      EXPECT_GT(translated[i], 0u) << mode << " never translated its bound under code " << codes[i];
  }
}

}  // namespace
