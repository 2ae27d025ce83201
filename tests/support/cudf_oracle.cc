/*
 * Gives tests a second opinion on solver results by computing costs straight from the definitions
 * of the criteria. A problem text becomes a Document, and a solver's output becomes an
 * Installation, a collection of name and version pairs. The cost calculation takes both with a
 * criteria text, works out the package set of each term and measures it, looking up recommends in
 * the solution where needed. Two further helpers run the external programs cudf-check and aspcud
 * on files, and aspcud is given the same expanded criteria as the cost calculation uses.
 */
#include "support/cudf_oracle.hh"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "support/run.hh"

namespace cudf_oracle {

namespace {

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Keeps empty pieces and returns at least one element, even for empty text. parse_terms relies on
// that when it reads args[0].
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  out.push_back(cur);
  return out;
}

// The name ends at a space or an operator character, so "p1 >= 3" and "p1>=3" both give p1, >= and
// 3. Without an operator, op and version keep their initial values.
Constraint parse_constraint(const std::string& text) {
  Constraint c;
  std::string t = trim(text);
  size_t i = 0;
  while (i < t.size() && t[i] != ' ' && t[i] != '=' && t[i] != '!' && t[i] != '<' && t[i] != '>') ++i;
  c.name = t.substr(0, i);
  std::string rest = trim(t.substr(i));
  if (rest.empty()) return c;
  size_t j = 0;
  while (j < rest.size() && (rest[j] == '=' || rest[j] == '!' || rest[j] == '<' || rest[j] == '>')) ++j;
  c.op = rest.substr(0, j);
  c.version = static_cast<unsigned>(std::strtoul(trim(rest.substr(j)).c_str(), nullptr, 10));
  return c;
}

// The outer list is a conjunction and each inner list holds alternatives: "a | b, c" becomes {a,
// b} and {c}. No conjuncts means always true, while "false!" becomes one conjunct without
// alternatives, which nothing can satisfy.
std::vector<std::vector<Constraint>> parse_formula(const std::string& text) {
  std::vector<std::vector<Constraint>> f;
  std::string t = trim(text);
  if (t == "true!" || t.empty()) return f;
  if (t == "false!") {
    f.emplace_back();
    return f;
  }
  for (const std::string& conj : split(t, ',')) {
    std::vector<Constraint> alts;
    for (const std::string& alt : split(conj, '|')) alts.push_back(parse_constraint(alt));
    f.push_back(alts);
  }
  return f;
}

bool evaluate(unsigned v, const std::string& op, unsigned w) {
  if (op.empty()) return true;
  if (op == "=") return v == w;
  if (op == "!=") return v != w;
  if (op == ">=") return v >= w;
  if (op == ">") return v > w;
  if (op == "<=") return v <= w;
  if (op == "<") return v < w;
  return false;
}

// One criterion. a1 is the property that sum adds up; aligned groups by a1 and compares a2. Both
// stay empty when the text gives no such argument.
struct Term {
  bool plus = false;
  std::string function;  // count sum aligned unsat_recommends notuptodate
  std::string set;
  std::string a1, a2;
};

// Each term is a sign, a known function and its arguments in parentheses; any other text
// is refused rather than read as something it does not say.
std::vector<Term> parse_terms(const std::string& criteria) {
  static const std::set<std::string> functions = {"count", "sum", "aligned", "unsat_recommends",
                                                  "notuptodate"};
  std::vector<Term> terms;
  std::string text = expand_criteria(criteria);
  auto refuse = [&criteria]() { throw std::invalid_argument("unreadable criteria text '" + criteria + "'"); };
  if (text.empty()) refuse();
  size_t pos = 0;
  while (pos < text.size()) {
    Term t;
    if (text[pos] != '+' && text[pos] != '-') refuse();
    t.plus = text[pos] == '+';
    ++pos;
    // Looking for the parentheses first keeps the commas between arguments apart from those
    // between terms. In "-sum(solution,installedsize),+count(new)" the first term ends at its
    // closing parenthesis, and only the comma after that starts a new one.
    size_t open = text.find('(', pos);
    if (open == std::string::npos) refuse();
    size_t close = text.find(')', open);
    if (close == std::string::npos) refuse();
    t.function = text.substr(pos, open - pos);
    if (!functions.count(t.function)) refuse();
    std::vector<std::string> args = split(text.substr(open + 1, close - open - 1), ',');
    t.set = args[0];
    if (args.size() > 1) t.a1 = args[1];
    if (args.size() > 2) t.a2 = args[2];
    terms.push_back(t);
    pos = close + 1;
    if (pos < text.size()) {
      if (text[pos] != ',' || pos + 1 == text.size()) refuse();
      ++pos;
    }
  }
  return terms;
}

// A missing property counts as 0, the default that the generated preambles declare for
// installedsize.
long long int_property(const Package& p, const std::string& key) {
  auto it = p.properties.find(key);
  return it == p.properties.end() ? 0 : std::atoll(it->second.c_str());
}

}  // namespace

Document parse_document(const std::string& text) {
  Document doc;
  Package* cur = nullptr;
  for (const std::string& line : split_lines(text)) {
    if (line.empty() || line[0] == ' ' || line[0] == '#') continue;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon), value = trim(line.substr(colon + 1));
    if (key == "package") {
      doc.packages.emplace_back();
      // Taken again for each stanza, because emplace_back may move the packages and leave an
      // earlier pointer dangling.
      cur = &doc.packages.back();
      cur->name = value;
      continue;
    }
    if (key == "request" || key == "preamble") {
      cur = nullptr;
      continue;
    }
    // Lines of the preamble and the request are dropped here, so property defaults declared in the
    // preamble are not applied.
    if (!cur) continue;
    if (key == "version") cur->version = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
    else if (key == "installed") cur->installed = value == "true";
    else if (key == "depends") for (auto& c : parse_formula(value)) cur->depends.push_back(c);
    else if (key == "recommends") for (auto& c : parse_formula(value)) cur->recommends.push_back(c);
    else if (key == "conflicts") {
      // Splitting an empty value would give one empty piece and so a conflict with a nameless
      // package.
      if (!value.empty())
        for (const std::string& c : split(value, ',')) cur->conflicts.push_back(parse_constraint(c));
    } else if (key == "provides") {
      if (!value.empty())
        for (const std::string& c : split(value, ',')) {
          Constraint pc = parse_constraint(c);
          cur->provides.emplace_back(pc.name, pc.version);
        }
    } else {
      cur->properties[key] = value;
    }
  }
  return doc;
}

// Returns true once a block has begun, even if it lists no packages, so an empty solution differs
// from none. A FAIL line ends the parse with false at once; the contents of solution should then
// be ignored.
bool parse_solution_block(const std::string& output, Installation& solution) {
  solution.clear();
  bool in_block = false, seen = false;
  std::string name;
  unsigned version = 0;
  bool have_version = false;
  for (const std::string& line : split_lines(output)) {
    if (line == "FAIL") return false;
    if (line.rfind("# beginning of solution", 0) == 0) {
      in_block = seen = true;
      continue;
    }
    if (line.rfind("# end of solution", 0) == 0) {
      in_block = false;
      continue;
    }
    if (!in_block) continue;
    if (line.rfind("package: ", 0) == 0) {
      name = line.substr(9);
      // Forgets the previous stanza's version, so it cannot be paired with this name.
      have_version = false;
    } else if (line.rfind("version: ", 0) == 0) {
      version = static_cast<unsigned>(std::strtoul(line.c_str() + 9, nullptr, 10));
      have_version = true;
    } else if (line == "installed: true" && have_version) {
      solution.emplace(name, version);
    }
  }
  return seen;
}

std::string solution_text(const Installation& solution) {
  std::ostringstream out;
  for (const auto& p : solution)
    out << "package: " << p.first << "\nversion: " << p.second << "\ninstalled: true\n\n";
  return out.str();
}

CheckResult cudf_check(const std::string& problem_path, const std::string& solution_path) {
  RunResult r = run_program({"cudf-check", "-cudf", problem_path, "-sol", solution_path});
  CheckResult c;
  c.output = r.out + r.err;
  // The exit code also reports an inconsistent original installation, which says
  // nothing about the solution: only the verdict line counts.
  c.accepted = r.out.find("is_solution: true") != std::string::npos;
  return c;
}

AspcudResult run_aspcud(const std::string& problem_path, const std::string& criteria,
                        const std::string& workdir) {
  AspcudResult a;
  std::string out_path = workdir + "/aspcud.sol";
  // Removes the result of an earlier run; otherwise a run that writes nothing would appear to
  // return that old solution.
  std::remove(out_path.c_str());
  RunResult r = run_program({"aspcud", problem_path, out_path, expand_criteria(criteria)});
  a.output = r.out + r.err;
  std::ifstream in(out_path);
  if (!in) return a;
  std::stringstream text;
  text << in.rdbuf();
  // Set once the output file could be opened; the exit code is not looked at. An unsatisfiable
  // problem therefore has both ran and unsat set, with no packages collected.
  a.ran = true;
  std::string s = text.str();
  if (s.find("FAIL") != std::string::npos) {
    a.unsat = true;
    return a;
  }
  // aspcud lists the installed packages only, each as a stanza.
  std::string name;
  unsigned version = 0;
  for (const std::string& line : split_lines(s)) {
    if (line.rfind("package: ", 0) == 0) name = trim(line.substr(9));
    else if (line.rfind("version: ", 0) == 0) version = std::strtoul(line.c_str() + 9, nullptr, 10);
    else if (line.rfind("installed: ", 0) == 0 && line.find("true") != std::string::npos)
      a.solution.emplace(name, version);
  }
  return a;
}

// Text that is not a known list name comes back unchanged, so callers can pass either form, and
// expanding twice does no harm.
std::string expand_criteria(const std::string& criteria) {
  static const std::map<std::string, std::string> lists = {
      {"paranoid", "-count(removed),-count(changed)"},
      {"paranoid-size", "-count(removed),-sum(solution,installedsize),-count(changed)"},
      {"embedded", "-sum(solution,installedsize),-count(removed)"},
      {"trendy-size",
       "-count(removed),-sum(solution,installedsize),-notuptodate(solution),-unsat_recommends(solution),"
       "-count(new)"},
      {"dist-upgrade",
       "-notuptodate(solution),-aligned(solution,source,sourceversion),-unsat_recommends(solution),"
       "-count(new)"},
      {"upgrade",
       "-count(down),-notuptodate(solution),-aligned(solution,source,sourceversion),"
       "-unsat_recommends(solution),-count(new)"},
      {"slowlink", "-sum(changed,installedsize),-count(removed),-notuptodate(solution),-count(changed)"},
  };
  auto it = lists.find(criteria);
  return it == lists.end() ? criteria : it->second;
}

// Goes through installed packages of the document, by own name or by provided name. A provided
// version of 0 stands for all versions: for "f0 >= 3", a plain "f0" matches but "f0 = 2" does not.
bool satisfies(const Document& doc, const Installation& solution, const Constraint& c) {
  for (const Package& p : doc.packages) {
    if (!solution.count({p.name, p.version})) continue;
    if (p.name == c.name && evaluate(p.version, c.op, c.version)) return true;
    for (const auto& pv : p.provides)
      if (pv.first == c.name && (pv.second == 0 || evaluate(pv.second, c.op, c.version))) return true;
  }
  return false;
}

// Returns one number per term, in the order of the criteria. Maximised terms are negated at the
// end, so smaller is better in each position.
std::vector<long long> cost_vector(const Document& doc, const Installation& solution,
                                   const std::string& criteria) {
  std::map<std::string, std::vector<const Package*>> by_name;
  for (const Package& p : doc.packages) by_name[p.name].push_back(&p);
  auto in_sol = [&](const Package* p) { return solution.count({p->name, p->version}) != 0; };
  std::vector<long long> costs;
  for (const Term& t : parse_terms(criteria)) {
    // The members of the package set, by name: package versions (removed and changed also
    // hold versions that the solution does not install).
    std::map<std::string, std::vector<const Package*>> members;
    for (auto& entry : by_name) {
      const auto& units = entry.second;
      bool any_installed = false, any_in_sol = false;
      // Highest and lowest installed version, read only when something is installed. With 2 and 4
      // installed, a solution version 5 is up, 1 is down and 3 is neither.
      unsigned hi = 0, lo = ~0u;
      for (const Package* p : units) {
        if (p->installed) {
          any_installed = true;
          hi = std::max(hi, p->version);
          lo = std::min(lo, p->version);
        }
        any_in_sol = any_in_sol || in_sol(p);
      }
      for (const Package* p : units) {
        const bool s = in_sol(p);
        // Replacing installed version 1 by version 2 puts both in changed, since each one's state
        // differs, and version 2 in up. Neither new nor removed gets an entry, because those two
        // look at the name as a whole.
        const bool member = (t.set == "solution" && s) || (t.set == "changed" && s != p->installed) ||
                            (t.set == "new" && s && !any_installed) ||
                            (t.set == "removed" && p->installed && !any_in_sol) ||
                            (t.set == "up" && s && any_installed && p->version > hi) ||
                            (t.set == "down" && s && any_installed && p->version < lo);
        if (member) members[entry.first].push_back(p);
      }
    }
    long long measure = 0;
    if (t.function == "count" || t.function == "sum") {
      for (auto& entry : members)
        for (const Package* p : entry.second) measure += t.function == "sum" ? int_property(*p, t.a1) : 1;
    } else if (t.function == "notuptodate") {
      // Per name: some version in the set, but not the name's latest one.
      for (auto& entry : members) {
        // The latest version is sought among all versions in the document, not just the members.
        // With versions 1, 3 and 5, a set holding only 3 counts one; a set holding 3 and 5 counts
        // none.
        const Package* latest = nullptr;
        for (const Package* p : by_name[entry.first])
          if (p->version != 0 && (!latest || p->version > latest->version)) latest = p;
        const auto& m = entry.second;
        if (latest && std::find(m.begin(), m.end(), latest) == m.end()) ++measure;
      }
    } else if (t.function == "unsat_recommends") {
      for (auto& entry : members)
        for (const Package* p : entry.second)
          for (const auto& conj : p->recommends) {
            // Each unmet conjunct counts separately and is tested against the whole solution,
            // whichever set the recommending package belongs to.
            bool sat = false;
            for (const Constraint& c : conj) sat = sat || satisfies(doc, solution, c);
            if (!sat) ++measure;
          }
    } else if (t.function == "aligned") {
      // Per value of the first attribute: the distinct second values in the set, minus one.
      std::map<std::string, std::set<std::string>> used;
      for (auto& entry : members)
        for (const Package* p : entry.second) {
          auto a = p->properties.find(t.a1), b = p->properties.find(t.a2);
          if (a == p->properties.end() || b == p->properties.end()) continue;
          used[a->second].insert(b->second);
        }
      // If source s0 occurs with source versions 1, 1 and 2 and s1 only with 3, the measure is 1 +
      // 0. An entry exists only after an insert, so no group contributes less than 0.
      for (auto& u : used) measure += static_cast<long long>(u.second.size()) - 1;
    }
    costs.push_back(t.plus ? -measure : measure);
  }
  return costs;
}

// Combines 2 signs, 5 functions and 6 sets into 60 texts that parse_terms accepts, starting with
// "-count(solution)". Each function pattern needs its % as the place for the set.
std::vector<std::string> every_single_criterion() {
  static const char* const functions[] = {"count(%)", "sum(%,installedsize)", "unsat_recommends(%)",
                                          "notuptodate(%)", "aligned(%,source,sourceversion)"};
  static const char* const sets[] = {"solution", "changed", "new", "removed", "up", "down"};
  std::vector<std::string> out;
  for (const char* sign : {"-", "+"})
    for (const char* f : functions)
      for (const char* set : sets) {
        std::string text = f;
        text.replace(text.find('%'), 1, set);
        out.push_back(sign + text);
      }
  return out;
}

// True when no name has two installed versions and every package conflicts with its own name
// without a version condition. A conflict such as "p1 = 2" inside p1 is not enough, since it would
// leave other versions of p1 free to be installed together.
bool single_version_document(const Document& doc) {
  std::map<std::string, int> installed;
  for (const Package& p : doc.packages) {
    if (p.installed && ++installed[p.name] > 1) return false;
    bool self = false;
    for (const Constraint& c : p.conflicts) self = self || (c.name == p.name && c.op.empty());
    if (!self) return false;
  }
  return true;
}

}  // namespace cudf_oracle
