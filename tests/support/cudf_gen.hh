// Seeded random CUDF documents for end-to-end tests: several names with many versions
// each (so interval variables are used), dependencies and conflicts with version
// constraints, virtual features with versioned provides (some of them named like a real
// package), keep flags, recommends, installedsize, source / sourceversion for the
// alignment criterion, and install / remove / upgrade requests. The same seed and
// options always give the same document.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace cudf_gen {

struct Options {
  unsigned names = 4;             // package names p0, p1, ...
  unsigned max_versions = 6;      // versions per name: 1 .. max_versions
  unsigned features = 2;          // virtual feature names f0, f1, ...
  unsigned max_units = 14;        // stop adding versions past this many stanzas
  double self_conflict = 1.0;     // chance that a version conflicts with its own name
  double installed = 0.35;        // chance that a name has one installed version
  double second_installed = 0;    // chance that such a name has a second installed version
  bool recommends = true;
  bool keep = true;
  bool provide_package_names = true;  // sometimes provide the name of a real package
  int min_size = 1;               // installedsize: min_size .. max_size
  unsigned max_size = 9;
};

std::string generate(uint64_t seed, const Options& options = Options());

// n + 1 pigeons p<i>, each needing one of n holes h<i>x<j> (a hole takes one pigeon) or
// its own way out x<i>, of installedsize size(i); the request installs every pigeon.
// Nothing is installed, so any solution is found at once, while the least size takes a
// pigeonhole proof that no core-guided search or sat4j finishes for n = 11.
std::string pigeonhole(int n, const std::function<uint64_t(int)>& size);

// n1 .. nNAMES at versions 1 to 5, each conflicting with its own name, version 3 installed;
// each version depends on two later names (most often close by) through version ranges,
// and a range of a version other than 3 leaves version 3 out with chance 1/3, so upgrades
// force further upgrades down the names. The request installs ten names at version >= 4.
// Hard for CDCL: its conflicts often backjump over hundreds of decision levels.
std::string cascade(unsigned names, uint64_t seed);

}  // namespace cudf_gen
