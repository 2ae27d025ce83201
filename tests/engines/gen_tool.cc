// z2_gen_cudf SEED NAMES MAX-SIZE [VERSIONS]: writes one generated CUDF document (the test
// generator, NAMES package names, installedsize 1 .. MAX-SIZE) to standard output. VERSIONS
// sets the most versions a name has (each name has 1 .. VERSIONS, drawn from 1 .. 12) and
// lifts the cap on stanzas to NAMES x VERSIONS; without it a name has 1 .. 6 versions and
// the document at most 6 x NAMES stanzas. Used by bench/engines.sh.
#include <cstdlib>
#include <iostream>

#include "support/cudf_gen.hh"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::cerr << "usage: z2_gen_cudf SEED NAMES MAX-SIZE [VERSIONS]" << std::endl;
    return 2;
  }
  cudf_gen::Options o;
  o.names = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
  o.max_units = 6 * o.names;
  o.features = 1 + o.names / 8;
  o.max_size = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
  if (argc == 5) {
    const unsigned long versions = std::strtoul(argv[4], nullptr, 10);
    // Versions are drawn from 1 .. 12 without repetition.
    if (versions < 1 || versions > 12) {
      std::cerr << "z2_gen_cudf: VERSIONS must lie in 1 .. 12" << std::endl;
      return 2;
    }
    o.max_versions = static_cast<unsigned>(versions);
    o.max_units = o.max_versions * o.names;
  }
  std::cout << cudf_gen::generate(std::strtoull(argv[1], nullptr, 10), o);
  return 0;
}
