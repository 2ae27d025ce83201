/*
 * Writes CUDF text from three independent builders: seeded random documents, a pigeonhole
 * instance, and chains of names linked by version ranges. The random builder first fixes the
 * versions of all names and only then writes stanzas, so constraints can refer to versions of
 * names that come later in the text. Its helpers draw from one shared engine, so an added, dropped
 * or moved draw changes what a given seed produces.
 */
#include "support/cudf_gen.hh"

#include <algorithm>
#include <random>
#include <sstream>
#include <vector>

namespace cudf_gen {

namespace {

class Gen {
public:
  Gen(uint64_t seed, const Options& o) : rng(seed), o(o) {}

  std::string run() {
    std::ostringstream out;
    out << "preamble: \nproperty: installedsize: int = [0], source: string = [\"\"], "
           "sourceversion: string = [\"\"], recommends: vpkgformula = [true!]\n\n";
    // Versions per name, ascending, drawn from 1..12 so gaps exist.
    std::vector<std::vector<unsigned>> versions(o.names);
    unsigned units = 0;
    for (unsigned n = 0; n < o.names; ++n) {
      unsigned count = 1 + pick(o.max_versions);
      std::vector<unsigned> all;
      for (unsigned v = 1; v <= 12; ++v) all.push_back(v);
      std::shuffle(all.begin(), all.end(), rng);
      // Keeps the drawn count or what is left of max_units, whichever is less, but at least one.
      // With max_units 14, 12 units used and a count of 5, two versions remain. Comparing before
      // subtracting stops the unsigned difference from wrapping.
      all.resize(std::min<unsigned>(count, std::max(1u, o.max_units > units ? o.max_units - units : 1)));
      std::sort(all.begin(), all.end());
      versions[n] = all;
      units += all.size();
    }
    for (unsigned n = 0; n < o.names; ++n) {
      int installed_index = chance(o.installed) ? static_cast<int>(pick(versions[n].size())) : -1;
      // Drawn only when asked for, so that documents without it stay as they were.
      int second_index = -1;
      if (o.second_installed > 0 && installed_index >= 0 && versions[n].size() > 1 && chance(o.second_installed)) {
        // Picks from one slot fewer and steps over the installed one, so the two indices differ.
        // With three versions and index 1 installed, draw 0 stays 0 and draw 1 becomes 2.
        second_index = static_cast<int>(pick(versions[n].size() - 1));
        if (second_index >= installed_index) ++second_index;
      }
      for (size_t i = 0; i < versions[n].size(); ++i) {
        unsigned v = versions[n][i];
        out << "package: p" << n << "\nversion: " << v << "\n";
        std::string deps = formula(n, versions, 2);
        if (!deps.empty()) out << "depends: " << deps << "\n";
        std::vector<std::string> conflicts;
        if (chance(o.self_conflict)) conflicts.push_back("p" + std::to_string(n));
        if (chance(0.2)) conflicts.push_back(constraint(other(n), versions));
        if (chance(0.1) && o.features) conflicts.push_back("f" + std::to_string(pick(o.features)));
        if (!conflicts.empty()) out << "conflicts: " << join(conflicts, ", ") << "\n";
        std::vector<std::string> provides;
        if (o.features && chance(0.35)) {
          std::string f = "f" + std::to_string(pick(o.features));
          provides.push_back(chance(0.5) ? f : f + " = " + std::to_string(1 + pick(4)));
        }
        if (o.provide_package_names && chance(0.12)) {
          unsigned m = other(n);
          provides.push_back(chance(0.5) ? "p" + std::to_string(m)
                                         : "p" + std::to_string(m) + " = " + std::to_string(1 + pick(12)));
        }
        if (!provides.empty()) out << "provides: " << join(provides, ", ") << "\n";
        if (o.recommends && chance(0.3)) {
          std::string rec = formula(n, versions, 1);
          if (!rec.empty()) out << "recommends: " << rec << "\n";
        }
        bool inst = static_cast<int>(i) == installed_index || static_cast<int>(i) == second_index;
        if (inst) out << "installed: true\n";
        if (inst && o.keep && chance(0.15)) {
          static const char* const keeps[] = {"version", "package", "feature"};
          out << "keep: " << keeps[pick(3)] << "\n";
        }
        // Widened before the subtraction so that a negative min_size works: -2 and 3 give 6
        // values, and draws 0 to 5 become -2 to 3.
        const long long sizes = static_cast<long long>(o.max_size) - o.min_size + 1;
        out << "installedsize: " << o.min_size + static_cast<long long>(pick(static_cast<size_t>(sizes))) << "\n";
        out << "source: s" << n % 2 << "\n";
        // Halving lets neighbouring versions share a source version, and the random bit sometimes
        // parts them: version 5 gives 2 or 3, version 4 gives 2 either way.
        out << "sourceversion: " << (v + pick(2)) / 2 << "\n";
        out << "\n";
      }
    }
    out << "request: \n";
    bool any = false;
    if (chance(0.8)) {
      out << "install: " << request_list(versions) << "\n";
      any = true;
    }
    if (chance(0.3)) {
      out << "remove: " << request_list(versions) << "\n";
      any = true;
    }
    if (chance(0.3) || !any) out << "upgrade: p" << pick(o.names) << "\n";
    return out.str();
  }

private:
  // Uniform over 0 to n - 1. Zero is handled first because n - 1 would wrap, and it uses up no
  // draw.
  unsigned pick(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }
  // Draws from one name fewer and shifts past n: with 4 names and n = 1, draws 0, 1, 2 become 0,
  // 2, 3. A single name yields n itself, which is why formula checks the count first.
  unsigned other(unsigned n) {
    if (o.names < 2) return n;
    unsigned m = pick(o.names - 1);
    return m >= n ? m + 1 : m;
  }

  static std::string join(const std::vector<std::string>& parts, const char* sep) {
    std::string s;
    for (size_t i = 0; i < parts.size(); ++i) s += (i ? sep : "") + parts[i];
    return s;
  }

  // Half the results are a bare name. Of the rest, four in five use a version the name has; the
  // others use a number from 1 to 12 that may fall in a gap.
  std::string constraint(unsigned n, const std::vector<std::vector<unsigned>>& versions) {
    static const char* const ops[] = {"=", "!=", ">=", ">", "<=", "<"};
    std::string s = "p" + std::to_string(n);
    if (chance(0.5)) return s;
    const std::vector<unsigned>& vs = versions[n];
    unsigned v = chance(0.8) ? vs[pick(vs.size())] : 1 + pick(12);
    return s + " " + ops[pick(6)] + " " + std::to_string(v);
  }

  std::string feature_constraint() {
    std::string s = "f" + std::to_string(pick(o.features));
    if (chance(0.5)) return s;
    static const char* const ops[] = {"=", ">=", "<=", ">", "<"};
    return s + " " + ops[pick(5)] + " " + std::to_string(1 + pick(4));
  }

  // Up to `max_conjuncts` conjuncts of one or two alternatives, on other names only
  // (dependencies of a name on itself are left out).
  std::string formula(unsigned n, const std::vector<std::vector<unsigned>>& versions,
                      unsigned max_conjuncts) {
    std::vector<std::string> conjuncts;
    unsigned count = pick(max_conjuncts + 1);
    for (unsigned c = 0; c < count && o.names > 1; ++c) {
      std::vector<std::string> alts;
      unsigned k = chance(0.3) ? 2 : 1;
      for (unsigned a = 0; a < k; ++a)
        alts.push_back(o.features && chance(0.2) ? feature_constraint() : constraint(other(n), versions));
      conjuncts.push_back(join(alts, " | "));
    }
    return join(conjuncts, ", ");
  }

  std::string request_list(const std::vector<std::vector<unsigned>>& versions) {
    std::vector<std::string> items;
    unsigned count = 1 + pick(2);
    for (unsigned i = 0; i < count; ++i)
      items.push_back(o.features && chance(0.15) ? "f" + std::to_string(pick(o.features))
                                                 : constraint(pick(o.names), versions));
    return join(items, ", ");
  }

  std::mt19937_64 rng;
  Options o;
};

}  // namespace

std::string generate(uint64_t seed, const Options& options) { return Gen(seed, options).run(); }

// For n = 2, p0 depends on h0x0 | h0x1 | x0, and h0x0 conflicts with h1x0 and h2x0. Three pigeons
// cannot fit two holes, so some x package is needed; with non-negative sizes the least total is
// the smallest size(i).
std::string pigeonhole(int n, const std::function<uint64_t(int)>& size) {
  std::string doc = "preamble: \nproperty: installedsize: int = [0]\n\n";
  for (int i = 0; i <= n; ++i) {
    const std::string p = std::to_string(i);
    doc += "package: p" + p + "\nversion: 1\ndepends: ";
    for (int j = 0; j < n; ++j) doc += "h" + p + "x" + std::to_string(j) + " | ";
    doc += "x" + p + "\n\n";
    for (int j = 0; j < n; ++j) {
      doc += "package: h" + p + "x" + std::to_string(j) + "\nversion: 1\nconflicts: ";
      bool first = true;
      for (int k = 0; k <= n; ++k) {
        if (k == i) continue;
        doc += (first ? "" : ", ") + ("h" + std::to_string(k) + "x" + std::to_string(j));
        first = false;
      }
      doc += "\n\n";
    }
    doc += "package: x" + p + "\nversion: 1\ninstalledsize: " + std::to_string(size(i)) + "\n\n";
  }
  doc += "request: \ninstall: ";
  for (int i = 0; i <= n; ++i) doc += (i ? ", p" : "p") + std::to_string(i);
  return doc + "\n";
}

std::string cascade(unsigned names, uint64_t seed) {
  std::mt19937_64 rng(seed);
  // Takes the engine output directly because the C++ standard fixes it for a seed, while
  // distributions may differ between libraries. n must not be 0.
  auto below = [&](uint64_t n) { return static_cast<unsigned>(rng() % n); };
  // Returns a name from i + 1 to names, eight times in ten within the next 20. It needs i < names,
  // or below would divide by zero; the loop over d checks this.
  auto later = [&](unsigned i) {
    const unsigned rest = names - i;
    return i + 1 + (below(10) < 8 ? below(std::min(rest, 20u)) : below(rest));
  };
  std::ostringstream out;
  for (unsigned i = 1; i <= names; ++i) {
    for (unsigned v = 1; v <= 5; ++v) {
      out << "package: n" << i << "\nversion: " << v << "\nconflicts: n" << i << "\n";
      std::vector<std::string> deps;
      for (int d = 0; d < 2 && i < names; ++d) {
        const std::string j = "n" + std::to_string(later(i));
        unsigned lo, hi;
        // One range in three for a version other than 3 misses version 3: 4 to 4, 4 to 5, 1 to 2
        // or 2 to 2. The other branch starts at 1 to 3 and ends at 3 to 5, so it includes 3.
        // Version 3 takes only that branch, which keeps the starting installation consistent.
        if (v != 3 && below(3) == 0) {
          // Either side of version 3.
          if (below(2) == 0) lo = 4, hi = 4 + below(2);
          else lo = 1 + below(2), hi = 2;
        } else {
          lo = 1 + below(3), hi = 3 + below(3);
        }
        if (lo > 1) deps.push_back(j + " >= " + std::to_string(lo));
        if (hi < 5) deps.push_back(j + " <= " + std::to_string(hi));
        if (lo == 1 && hi == 5) deps.push_back(j);
      }
      for (std::size_t k = 0; k < deps.size(); ++k) out << (k ? " , " : "depends: ") << deps[k];
      if (!deps.empty()) out << "\n";
      if (v == 3) out << "installed: true\n";
      out << "\n";
    }
  }
  std::vector<unsigned> wanted;
  // Duplicates are drawn again, so the cap at the number of names is needed for the loop to end on
  // small documents.
  while (wanted.size() < std::min(10u, names)) {
    const unsigned k = 1 + below(names);
    if (std::find(wanted.begin(), wanted.end(), k) == wanted.end()) wanted.push_back(k);
  }
  out << "request: \ninstall: ";
  for (std::size_t k = 0; k < wanted.size(); ++k) out << (k ? " , n" : "n") << wanted[k] << " >= 4";
  out << "\n";
  return out.str();
}

}  // namespace cudf_gen
