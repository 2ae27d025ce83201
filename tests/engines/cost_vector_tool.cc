// z2_cost_vector PROBLEM SOLUTION CRITERIA: prints the cost vector of an installation
// (comma-separated, as the test oracles define the criteria) or "FAIL". SOLUTION is either
// zizuza2's output (its solution block is read) or a CUDF solution document such as
// aspcud writes (an empty one installs nothing); a SOLUTION that does not exist is "FAIL".
// Used by the benchmark scripts, which must not take a vector of a wrong input for a
// measure: exit code 1 for a problem it cannot read or that is no CUDF document, a
// solution it cannot read, one that names a package version the problem lacks, or a
// solution block without its end line; 2 for a wrong call or a criteria text it cannot
// read.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <stdexcept>
#include <string>

#include "support/cudf_oracle.hh"
#include "support/run.hh"

using namespace cudf_oracle;

namespace {

struct Refusal {
  std::string message;
};

// The whole file; a directory or a read error is refused with the reason.
std::string slurp(const char* what, const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) throw Refusal{std::string("cannot read the ") + what + " '" + path + "': " + std::strerror(errno)};
  if (S_ISDIR(st.st_mode)) throw Refusal{std::string("cannot read the ") + what + " '" + path + "': " + std::strerror(EISDIR)};
  FILE* f = std::fopen(path, "rb");
  if (!f) throw Refusal{std::string("cannot read the ") + what + " '" + path + "': " + std::strerror(errno)};
  std::string text;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  const bool failed = std::ferror(f);
  const int error = errno;
  std::fclose(f);
  if (failed) throw Refusal{std::string("cannot read the ") + what + " '" + path + "': " + std::strerror(error)};
  return text;
}

bool is_number(const std::string& s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The shape the oracle's reader relies on: "key: value" lines in stanzas, each package with
// a numeric version, true or false for installed, and a request stanza. Returns "" or
// "line N: WHAT".
std::string document_error(const std::string& text) {
  if (text.find('\0') != std::string::npos) return "line 1: a NUL byte";
  bool request = false, in_package = false, has_version = false;
  size_t line_no = 0, package_line = 0;
  auto end_stanza = [&]() -> std::string {
    if (in_package && !has_version) return "line " + std::to_string(package_line) + ": a package without a version";
    in_package = false;
    return "";
  };
  for (const std::string& raw : split_lines(text)) {
    ++line_no;
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      std::string e = end_stanza();
      if (!e.empty()) return e;
      continue;
    }
    if (line[0] == '#' || line[0] == ' ') continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return "line " + std::to_string(line_no) + ": no 'key: value'";
    const std::string key = line.substr(0, colon);
    size_t a = line.find_first_not_of(' ', colon + 1);
    const std::string value = a == std::string::npos ? "" : line.substr(a);
    if (key == "package" || key == "preamble" || key == "request") {
      std::string e = end_stanza();
      if (!e.empty()) return e;
      in_package = key == "package";
      has_version = false;
      package_line = line_no;
      request = request || key == "request";
      if (in_package && value.empty()) return "line " + std::to_string(line_no) + ": a package without a name";
      continue;
    }
    if (!in_package) continue;
    if (key == "version") {
      if (!is_number(value) || std::strtoul(value.c_str(), nullptr, 10) == 0)
        return "line " + std::to_string(line_no) + ": version '" + value + "' is not a positive integer";
      has_version = true;
    } else if (key == "installed" && value != "true" && value != "false") {
      return "line " + std::to_string(line_no) + ": installed '" + value + "' is neither true nor false";
    }
  }
  std::string e = end_stanza();
  if (!e.empty()) return e;
  if (!request) return "no request stanza";
  return "";
}

// The installation the answer holds; false for an answer that holds none ("FAIL").
bool read_answer(const std::string& answer, Installation& solution) {
  if (answer.find("# beginning of solution") != std::string::npos) {
    bool open = false;
    for (const std::string& line : split_lines(answer)) {
      if (line.rfind("# beginning of solution", 0) == 0) open = true;
      if (line.rfind("# end of solution", 0) == 0) open = false;
    }
    if (open) throw Refusal{"the solution block has no end line"};
    return parse_solution_block(answer, solution);
  }
  // An empty document is an answer too: nothing installed.
  if (answer.find("FAIL") != std::string::npos) return false;
  for (const Package& p : parse_document(answer).packages)
    if (p.installed) solution.insert({p.name, p.version});
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: z2_cost_vector PROBLEM SOLUTION CRITERIA" << std::endl;
    return 2;
  }
  try {  // the criteria are read first, so a bad text is refused whatever the answer
    cost_vector(Document(), Installation(), argv[3]);
  } catch (const std::invalid_argument& e) {
    std::cerr << "z2_cost_vector: " << e.what() << std::endl;
    return 2;
  }
  try {
    const std::string problem = slurp("problem", argv[1]);
    const std::string error = document_error(problem);
    if (!error.empty()) throw Refusal{std::string("the problem '") + argv[1] + "' is no CUDF document: " + error};
    const Document doc = parse_document(problem);
    struct stat st;
    if (stat(argv[2], &st) != 0 && errno == ENOENT) {  // no answer written
      std::cout << "FAIL" << std::endl;
      return 0;
    }
    Installation solution;
    if (!read_answer(slurp("solution", argv[2]), solution)) {
      std::cout << "FAIL" << std::endl;
      return 0;
    }
    std::set<std::pair<std::string, unsigned>> known;
    for (const Package& p : doc.packages) known.insert({p.name, p.version});
    for (const auto& p : solution)
      if (!known.count(p))
        throw Refusal{"the solution installs " + p.first + " = " + std::to_string(p.second) +
                      ", which the problem does not hold"};
    std::vector<long long> costs = cost_vector(doc, solution, argv[3]);
    for (std::size_t i = 0; i < costs.size(); ++i) std::cout << (i ? "," : "") << costs[i];
    std::cout << std::endl;
  } catch (const Refusal& r) {
    std::cerr << "z2_cost_vector: " << r.message << std::endl;
    return 1;
  }
  return 0;
}
