// The model builder keeps every stanza's depends, conflicts and recommends back and
// builds them when a unit is completed: the completed unit must hold exactly the lists
// that building them while reading gives, with the names interned in the same table.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/converter_mem.hh"
#include "support/cudf_gen.hh"

namespace {

class CollectingSink : public DocumentSink {
public:
  void add_unit(InstallableUnit* unit) override { units.push_back(unit); }
  void add_install(const std::vector<PackageVersions>&) override {}
  void add_remove(const std::vector<PackageVersions>&) override {}
  void add_upgrade(const std::vector<PackageVersions>&) override {}
  std::vector<InstallableUnit*> units;
};

std::string constraint_text(const PackageVersions& p) {
  return p.name.str() + " " + std::to_string(p.op) + " " + std::to_string(p.version);
}

std::string formula_text(const PackageFormula& formula) {
  std::string s;
  for (const PackageVersionsList* list : formula) {
    s += "[";
    for (const PackageVersions& p : *list) s += constraint_text(p) + ";";
    s += "]";
  }
  return s;
}

// One line per unit: its name and version, then its three lists.
std::string units_text(const std::vector<InstallableUnit*>& units) {
  std::string s;
  for (const InstallableUnit* u : units) {
    s += u->name.str() + " " + std::to_string(u->version) + " D" + formula_text(u->depends) + " R" +
         formula_text(u->recommends) + " C";
    for (const PackageVersions& p : u->conflicts) s += constraint_text(p) + ";";
    s += "\n";
  }
  return s;
}

struct Read {
  CollectingSink sink;
  ConverterMem builder{sink, PropertyNames{{"installedsize"}, {"source", "sourceversion"}}};
  bool ok = false;
};

// Reads the document with the lists kept back (then completes every unit) or built at once.
void read(const std::string& doc, bool keep_back, Read& r, size_t block_size = size_t{1} << 20) {
  if (!keep_back) r.builder.kept_lists = nullptr;
  std::istringstream in(doc);
  r.ok = read_document(in, PropertyNames{{"installedsize"}, {"source", "sourceversion"}}, r.builder,
                       block_size);
  if (keep_back)
    for (InstallableUnit* u : r.sink.units) {
      u->complete();
      EXPECT_EQ(u->lists_source, nullptr);
      u->complete();  // a second call changes nothing
    }
}

void expect_same_lists(const std::string& doc, size_t block_size = size_t{1} << 20) {
  Read kept, built;
  read(doc, true, kept, block_size);
  read(doc, false, built, block_size);
  ASSERT_TRUE(kept.ok && built.ok) << doc;
  EXPECT_EQ(units_text(kept.sink.units), units_text(built.sink.units)) << doc;
}

TEST(KeptLists, CompletedUnitsEqualUnitsBuiltWhileReading) {
  const char* cases[] = {
      // two depends lines, lines of the three kinds interleaved, a continuation line
      "package: a\nversion: 1\ndepends: b | c > 2, d\nconflicts: e, f != 3\ndepends: g <= 4\n"
      "recommends: h | i,\n j >= 1\nconflicts: k\n\n"
      "package: b\nversion: 2\n\nrequest: \ninstall: a\n",
      // formulas that always / never hold, an empty conflicts line, no lists at all
      "package: a\nversion: 1\ndepends: false!\nrecommends: true!\nconflicts: \n\n"
      "package: b\nversion: 1\ndepends: true!\ndepends: c\ndepends: false!\n\n"
      "package: c\nversion: 3\ninstalled: true\n\nrequest: \n",
  };
  for (const char* doc : cases) {
    expect_same_lists(doc);
    expect_same_lists(doc, 7);  // lexemes cut by the ends of the scanner's blocks
  }
  for (uint64_t seed = 1; seed <= 20; ++seed) expect_same_lists(cudf_gen::generate(seed));
}

TEST(KeptLists, UnitsStayIncompleteUntilCompletedAndShareTheInternedNames) {
  Read lazy;
  std::istringstream in("package: a\nversion: 1\ndepends: b\nconflicts: a\n\npackage: b\nversion: 1\n\nrequest: \n");
  ASSERT_TRUE(read_document(in, PropertyNames{}, lazy.builder));
  ASSERT_EQ(lazy.sink.units.size(), 2u);
  InstallableUnit* a = lazy.sink.units[0];
  InstallableUnit* b = lazy.sink.units[1];
  EXPECT_TRUE(a->depends.empty() && a->conflicts.empty());
  EXPECT_EQ(b->lists_source, nullptr);  // nothing was kept for b
  a->complete();
  ASSERT_EQ(a->depends.size(), 1u);
  ASSERT_EQ(a->depends[0]->size(), 1u);
  EXPECT_EQ((*a->depends[0])[0].name, b->name);  // the same stored name, compared by identity
  ASSERT_EQ(a->conflicts.size(), 1u);
  EXPECT_EQ(a->conflicts[0].name, a->name);
}

}  // namespace
