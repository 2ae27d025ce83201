// A Parser that writes every callback as one line of text, for tests and the fuzz target.
// It owns what the grammar hands over (alternative lists, attribute texts) and frees it,
// including the lists of a formula a syntax error left unfinished.
#pragma once

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/parser.hh"

class RecordingParser : public Parser {
public:
  ~RecordingParser() override {
    for (PackageVersionsList* l : cnf) take(l);
    if (disjunction) take(disjunction);
    for (PackageVersionsList* l : taken_) delete l;
  }

  void start_package() override {
    log("package " + name.str());
    names.push_back(name);
  }
  void close_package() override { log("close_package"); }
  void end_processed_package_version() override { log("version " + std::to_string(version)); }
  void close_universe() override { log("close_universe"); }
  void close_input() override { log("close_input"); }
  void package_provides() override {
    std::string s = "provides";
    for (size_t i = 0; i < features.size(); ++i) {
      s += i ? ", " : " ";
      s += features[i].name.str();
      if (features[i].version) s += "=" + std::to_string(features[i].version);
      names.push_back(features[i].name);
    }
    log(s);
  }
  void package_conflicts() override { log("conflicts" + list_text(versions_list)); }
  void package_depends() override { log("depends" + formula_text()); }
  void package_recommends() override { log("recommends" + formula_text()); }
  void package_keep() override { log("keep " + std::to_string(keep)); }
  void package_installed(bool value) override { log(value ? "installed true" : "installed false"); }
  void package_size(unsigned long index, long long value) override {
    log("size " + std::to_string(index) + " " + std::to_string(value));
  }
  void package_attr(unsigned long index, char* value) override {
    log("attr " + std::to_string(index) + " " + value);
    free(value);
  }
  void request_install() override { log("install" + list_text(versions_list)); }
  void request_remove() override { log("remove" + list_text(versions_list)); }
  void upgrade() override { log("upgrade" + list_text(versions_list)); }

  std::vector<std::string> events;
  std::vector<Name> names;  // every name handed over, in order, to check the interning

private:
  void log(const std::string& s) { events.push_back(s); }

  void take(PackageVersionsList* l) { taken_.insert(l); }

  std::string constraint_text(const PackageVersions& p) {
    names.push_back(p.name);
    std::string s = p.name.str();
    if (p.op != version_operators::NONE)
      s += std::string(version_operators::to_string(p.op)) + std::to_string(p.version);
    return s;
  }

  std::string list_text(const std::vector<PackageVersions>& list) {
    std::string s;
    for (size_t i = 0; i < list.size(); ++i) s += (i ? ", " : " ") + constraint_text(list[i]);
    return s;
  }

  // Lists joined by " & ", alternatives by " | "; an empty list prints as "()".
  std::string formula_text() {
    std::string s;
    for (size_t i = 0; i < cnf.size(); ++i) {
      take(cnf[i]);
      s += i ? " & " : " ";
      if (cnf[i]->empty()) s += "()";
      for (size_t j = 0; j < cnf[i]->size(); ++j) s += (j ? " | " : "") + constraint_text((*cnf[i])[j]);
    }
    return s;
  }

  std::set<PackageVersionsList*> taken_;
};
