// The real 64,000-package documents parse without any error through the scanner and the
// grammar, with the property names of the size and the source criteria registered.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "parse_support.hh"
#include "support/run.hh"

namespace {

// Unpacks three real documents, parses each into a counting Parser and compares the totals with
// the number of matching line starts in the same text, so no expected totals need to be stored.
// Tally keeps only counters and frees what the grammar hands over: attribute texts and the lists
// in cnf.
class Tally : public Parser {
public:
  void start_package() override { ++stanzas; }
  void close_package() override {}
  // Adds 0 or 1: a package ending with version 0 is not counted, so the total would fall short of
  // the "version: " lines.
  void end_processed_package_version() override { versions += version != 0; }
  void close_universe() override { ++universe_closed; }
  void close_input() override { ++input_closed; }
  void package_provides() override {}
  void package_conflicts() override {}
  void package_depends() override { release(); }
  void package_recommends() override { release(); }
  void package_keep() override {}
  void package_installed(bool value) override { installed += value; }
  // One size name is registered, so a value with another index, or a negative one, goes uncounted
  // and shows up as a mismatch.
  void package_size(unsigned long index, long long value) override { sizes += index == 0 && value >= 0; }
  void package_attr(unsigned long index, char* value) override {
    attrs += index < 2;
    free(value);
  }
  // The three request callbacks add constraints, not calls, so the final total of 1 means a single
  // constraint over the whole request.
  void request_install() override { requests += versions_list.size(); }
  void request_remove() override { requests += versions_list.size(); }
  void upgrade() override { requests += versions_list.size(); }
  long stanzas = 0, versions = 0, installed = 0, sizes = 0, attrs = 0, requests = 0;
  int universe_closed = 0, input_closed = 0;

private:
  // Clearing after the deletes keeps freed pointers out of cnf.
  void release() {
    for (PackageVersionsList* l : cnf) delete l;
    cnf.clear();
  }
};

// Compares only at line starts, then jumps past the next newline; a last line without a newline is
// still counted before the loop ends.
long count_lines_starting(const std::string& text, const std::string& start) {
  long n = 0;
  for (size_t pos = 0; pos < text.size();) {
    if (text.compare(pos, start.size(), start) == 0) ++n;
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return n;
}

TEST(RealDocuments, ParseWithoutError) {
  for (const char* name : {"install-gimp", "remove-perl-base", "sized-install-gimp"}) {
    const std::string path = std::string(Z2_SHARED_DIR) + "/bench/real/" + name + ".cudf.xz";
    RunResult xz = run_program({"xz", "-dc", path});
    ASSERT_EQ(xz.exit_code, 0) << path;
    Tally t;
    ParseOutcome r = parse_document(xz.out, t, {"installedsize"}, {"source", "sourceversion"});
    EXPECT_EQ(r.result, 0) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(t.universe_closed, 1);
    EXPECT_EQ(t.input_closed, 1);
    // Without this floor, two counts of zero would also agree.
    EXPECT_GT(t.stanzas, 60000) << name;
    EXPECT_EQ(t.stanzas, count_lines_starting(xz.out, "package: ")) << name;
    EXPECT_EQ(t.versions, count_lines_starting(xz.out, "version: ")) << name;
    EXPECT_EQ(t.installed, count_lines_starting(xz.out, "installed: true")) << name;
    EXPECT_EQ(t.sizes, count_lines_starting(xz.out, "installedsize: ")) << name;
    // The colon in "source: " keeps it from matching "sourceversion: " lines, so nothing is
    // counted twice.
    EXPECT_EQ(t.attrs, count_lines_starting(xz.out, "source: ") +
                           count_lines_starting(xz.out, "sourceversion: ")) << name;
    EXPECT_EQ(t.requests, 1) << name;
  }
}

}  // namespace
