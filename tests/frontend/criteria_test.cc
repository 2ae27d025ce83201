// Criteria: the built-in lists, the user-defined syntax with its caret errors, the
// property registers and the printed form.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/criteria.hh"

namespace {

class Criteria : public testing::Test {
protected:
  void SetUp() override { names = PropertyNames{}; }
  std::string printed(const std::vector<Objective>& list) {
    std::ostringstream out;
    print(list, names, out);
    return out.str();
  }
  PropertyNames names;
};

TEST_F(Criteria, BuiltInLists) {
  const struct {
    const char* name;
    const char* printed;
    std::vector<std::string> sizes, attrs;
  } cases[] = {
      {"paranoid", "-COUNT(REMOVED),-COUNT(CHANGED)", {}, {}},
      {"paranoid-size", "-COUNT(REMOVED),-SUM(SOLUTION, installedsize),-COUNT(CHANGED)",
       {"installedsize"}, {}},
      {"embedded", "-SUM(SOLUTION, installedsize),-COUNT(REMOVED)", {"installedsize"}, {}},
      {"trendy-size",
       "-COUNT(REMOVED),-SUM(SOLUTION, installedsize),-NOT_UP_TO_DATE(SOLUTION),"
       "-UNSAT_RECOMMENDS(SOLUTION),-COUNT(NEW)",
       {"installedsize"}, {}},
      {"dist-upgrade",
       "-NOT_UP_TO_DATE(SOLUTION),-ALIGNED(SOLUTION, source, sourceversion),"
       "-UNSAT_RECOMMENDS(SOLUTION),-COUNT(NEW)",
       {}, {"source", "sourceversion"}},
      {"upgrade",
       "-COUNT(DOWN),-NOT_UP_TO_DATE(SOLUTION),-ALIGNED(SOLUTION, source, sourceversion),"
       "-UNSAT_RECOMMENDS(SOLUTION),-COUNT(NEW)",
       {}, {"source", "sourceversion"}},
      {"slowlink",
       "-SUM(CHANGED, installedsize),-COUNT(REMOVED),-NOT_UP_TO_DATE(SOLUTION),-COUNT(CHANGED)",
       {"installedsize"}, {}},
      {"", "", {}, {}},
  };
  for (const auto& c : cases) {
    SetUp();
    std::vector<Objective> list;
    ASSERT_TRUE(build_criteria(c.name, list, names)) << c.name;
    EXPECT_EQ(printed(list), c.printed) << c.name;
    EXPECT_EQ(names.sizes, c.sizes) << c.name;
    EXPECT_EQ(names.attrs, c.attrs) << c.name;
    for (const Objective& o : list) {
      EXPECT_FALSE(o.sign);
      EXPECT_EQ(o.size_index, o.function == SUM ? 0 : -1);
      EXPECT_EQ(o.attr_index1, o.function == ALIGNED ? 0 : -1);
      EXPECT_EQ(o.attr_index2, o.function == ALIGNED ? 1 : -1);
    }
  }
}

TEST_F(Criteria, UserDefinedTexts) {
  const struct {
    const char* text;
    const char* printed;
  } cases[] = {
      {"-count(removed)", "-COUNT(REMOVED)"},
      {"+count(new),-count(changed),-count(up),+count(down),-count(solution)",
       "+COUNT(NEW),-COUNT(CHANGED),-COUNT(UP),+COUNT(DOWN),-COUNT(SOLUTION)"},
      {"-sum(solution,installedsize),+sum(changed,installedsize),-sum(new,size2)",
       "-SUM(SOLUTION, installedsize),+SUM(CHANGED, installedsize),-SUM(NEW, size2)"},
      {"-aligned(solution,source,sourceversion),-notuptodate(solution),+unsat_recommends(removed)",
       "-ALIGNED(SOLUTION, source, sourceversion),-NOT_UP_TO_DATE(SOLUTION),"
       "+UNSAT_RECOMMENDS(REMOVED)"},
      {"-sum(solution,)", "-SUM(SOLUTION, )"},
      {"-count(removed),-count(removed)", "-COUNT(REMOVED),-COUNT(REMOVED)"},
  };
  for (const auto& c : cases) {
    SetUp();
    std::vector<Objective> list;
    EXPECT_TRUE(build_criteria(c.text, list, names)) << c.text;
    EXPECT_EQ(printed(list), c.printed) << c.text;
  }
}

TEST_F(Criteria, PropertyNamesAreRegisteredOnce) {
  std::vector<Objective> list;
  ASSERT_TRUE(parse_lexicographic_specification(
      "-sum(solution,installedsize),-aligned(new,s,v),+sum(changed,installedsize),"
      "-aligned(up,v,s),-sum(new,other)", list, names));
  EXPECT_EQ(names.sizes, (std::vector<std::string>{"installedsize", "other"}));
  EXPECT_EQ(names.attrs, (std::vector<std::string>{"s", "v"}));
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].size_index, 0);
  EXPECT_EQ(list[2].size_index, 0);
  EXPECT_EQ(list[4].size_index, 1);
  EXPECT_EQ(list[3].attr_index1, 1);
  EXPECT_EQ(list[3].attr_index2, 0);
  EXPECT_EQ(list[1].size_index, -1);
}

// Each error: the three lines on standard error, the caret under the position reached.
TEST_F(Criteria, ErrorsPointAtTheirPosition) {
  const struct {
    const char* text;
    size_t caret;
  } cases[] = {
      {"-count(removed) -count(new)", 15},   // a blank between terms: not a sign
      {"-count(removed)-count(new)", 16},    // no comma: just after the second sign
      {"count(removed)", 0},                 // no sign
      {"-counts(removed)", 6},               // more letters: the missing "("
      {"-COUNT(REMOVED)", 1},                // upper case: no function word
      {"-xyz(removed)", 1},                  // unknown function
      {"-cnt(removed)", 1},                  // the first letter fits, the word does not
      {"-count(all)", 7},                    // unknown set
      {"-count(removed", 14},                // no ")"
      {"-count(removed),", 16},              // a comma at the end: no sign after it
      {"-sum(solution)", 13},                // no "," before the size name: after the name
      {"-sum(solutionsize)", 17},            // the same, with letters after the set word
      {"-aligned(solution,a)", 20},          // one attribute name only
      {"-aligned(solution)", 18},            // no attribute names
      {"+", 1},                              // a sign and nothing else
      {"-count(removed),,", 16},             // a second comma
  };
  for (const auto& c : cases) {
    SetUp();
    std::vector<Objective> list;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(parse_lexicographic_specification(c.text, list, names)) << c.text;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "parsing problem on:\n" + std::string(c.text) + "\n" + std::string(c.caret, ' ') +
                       "^\n")
        << c.text;
  }
}

TEST_F(Criteria, TermsBeforeAnErrorStay) {
  std::vector<Objective> list;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(parse_lexicographic_specification("-count(new),-count(x)", list, names));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed(list), "-COUNT(NEW)");
}

// Each criteria list registers into its own names: nothing carries over from one list
// (or one document) to the next.
TEST_F(Criteria, EveryListHasItsOwnNames) {
  std::vector<Objective> first, second;
  PropertyNames other;
  ASSERT_TRUE(build_criteria("-sum(solution,a),-sum(new,b)", first, names));
  ASSERT_TRUE(build_criteria("-sum(solution,b),-aligned(solution,s,v)", second, other));
  EXPECT_EQ(names.sizes, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(names.attrs.empty());
  EXPECT_EQ(other.sizes, (std::vector<std::string>{"b"}));
  EXPECT_EQ(second[0].size_index, 0);
  std::ostringstream out;
  print(second, other, out);
  EXPECT_EQ(out.str(), "-SUM(SOLUTION, b),-ALIGNED(SOLUTION, s, v)");
}

TEST_F(Criteria, ValuesOutsideTheEnumerationsPrintAsError) {
  EXPECT_STREQ(to_string_af(static_cast<AGGREGATE_FUNCTION>(7)), "ERROR");
  EXPECT_STREQ(to_string_ps(static_cast<PACKAGE_SET>(-1)), "ERROR");
}

}  // namespace
