// z2_gen_cudf SEED NAMES MAX-SIZE: writes one generated CUDF document (the test generator,
// NAMES package names, installedsize 1 .. MAX-SIZE) to standard output. Used by
// bench/engines.sh.
#include <cstdlib>
#include <iostream>

#include "support/cudf_gen.hh"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: z2_gen_cudf SEED NAMES MAX-SIZE" << std::endl;
    return 2;
  }
  cudf_gen::Options o;
  o.names = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
  o.max_units = 6 * o.names;
  o.features = 1 + o.names / 8;
  o.max_size = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
  std::cout << cudf_gen::generate(std::strtoull(argv[1], nullptr, 10), o);
  return 0;
}
