// z2_cost_vector PROBLEM SOLUTION CRITERIA: prints the cost vector of an installation
// (comma-separated, as the test oracles define the criteria) or "FAIL". SOLUTION is either
// zizuza2's output (its solution block is read) or a CUDF solution document such as
// aspcud writes (an empty one installs nothing). Used by the benchmark scripts.
// Exit code 2 for a wrong call or a criteria text it cannot read.
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "support/cudf_oracle.hh"

using namespace cudf_oracle;

namespace {

std::string slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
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
  if (!std::ifstream(argv[2])) {  // no answer written
    std::cout << "FAIL" << std::endl;
    return 0;
  }
  std::string problem = slurp(argv[1]), answer = slurp(argv[2]);
  Installation solution;
  if (answer.find("# beginning of solution") != std::string::npos) {
    if (!parse_solution_block(answer, solution)) {
      std::cout << "FAIL" << std::endl;
      return 0;
    }
  } else {
    // An empty document is an answer too: nothing installed.
    if (answer.find("FAIL") != std::string::npos) {
      std::cout << "FAIL" << std::endl;
      return 0;
    }
    for (const Package& p : parse_document(answer).packages)
      if (p.installed) solution.insert({p.name, p.version});
  }
  std::vector<long long> costs = cost_vector(parse_document(problem), solution, argv[3]);
  for (std::size_t i = 0; i < costs.size(); ++i) std::cout << (i ? "," : "") << costs[i];
  std::cout << std::endl;
  return 0;
}
