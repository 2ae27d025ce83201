// Oracles for end-to-end tests of CUDF solutions, independent of the program's reader:
//   - parse_document: a plain CUDF reader (stanzas, vpkg formulas, provides, properties);
//   - parse_solution_block: the installation printed by zizuza2 ("FAIL" = no solution);
//   - cudf_check: runs `cudf-check -cudf P -sol S` and tells whether it accepts S;
//   - run_aspcud: runs `aspcud P S CRITERIA` and returns its solution;
//   - cost_vector: the cost of an installation under a criteria list, one entry per
//     criterion, as zizuza2 defines the criteria ("-" entries count what the criterion
//     measures, "+" entries are minus the measure, so smaller is better everywhere and
//     vectors compare lexicographically).
// Criteria are given in the user syntax ("-count(removed),-sum(solution,installedsize)")
// or as a built-in list name ("paranoid", ...; see expand_criteria).
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace cudf_oracle {

struct Constraint {
  std::string name;
  std::string op;  // "" (any version), "=", "!=", ">=", ">", "<=", "<"
  unsigned version = 0;
};

struct Package {
  std::string name;
  unsigned version = 0;
  bool installed = false;
  std::vector<std::vector<Constraint>> depends, recommends;  // conjunctions of alternatives
  std::vector<Constraint> conflicts;
  std::vector<std::pair<std::string, unsigned>> provides;  // version 0: unversioned
  std::map<std::string, std::string> properties;           // every other "key: value" line
};

struct Document {
  std::vector<Package> packages;
};

typedef std::set<std::pair<std::string, unsigned>> Installation;  // (name, version)

Document parse_document(const std::string& text);

// Reads the block between "# beginning of solution" and "# end of solution" lines.
// Returns false when the output says "FAIL" or holds no block.
bool parse_solution_block(const std::string& output, Installation& solution);
// The installation as a CUDF solution document.
std::string solution_text(const Installation& solution);

struct CheckResult {
  bool accepted = false;
  std::string output;  // cudf-check's messages, for failure reports
};
CheckResult cudf_check(const std::string& problem_path, const std::string& solution_path);

struct AspcudResult {
  bool ran = false;    // aspcud produced an answer file
  bool unsat = false;  // the answer was "FAIL"
  Installation solution;
  std::string output;
};
// Writes the answer into workdir.
AspcudResult run_aspcud(const std::string& problem_path, const std::string& criteria,
                        const std::string& workdir);

// A built-in list name as its user-syntax text; any other text is returned unchanged.
std::string expand_criteria(const std::string& criteria);

bool satisfies(const Document& doc, const Installation& solution, const Constraint& c);
// Throws std::invalid_argument for a criteria text it cannot read (no sign, no
// parentheses, an unknown function).
std::vector<long long> cost_vector(const Document& doc, const Installation& solution,
                                   const std::string& criteria);

// Every function over every package set with either sign, one criterion per text, in the
// user syntax: "-count(solution)", ..., "+aligned(down,source,sourceversion)".
std::vector<std::string> every_single_criterion();

// True when every name of the document has at most one installed version and every
// version conflicts with its own name: then "count per version" and "count per name"
// agree, and so do zizuza2's and aspcud's definitions of the criteria.
bool single_version_document(const Document& doc);

}  // namespace cudf_oracle
