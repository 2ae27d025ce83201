#include "frontend/solution_reader.hh"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>

namespace {

bool starts_with(const std::string& line, const char* prefix, size_t length) {
  return line.compare(0, length, prefix) == 0;
}

// The version text as atoi reads it (optional sign, leading digits, 0 when there are
// none), refused when it lies outside the 32-bit version range instead of overflowing.
bool read_version(const std::string& text, uint32_t& version) {
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE || value < 0 || value > std::numeric_limits<uint32_t>::max()) return false;
  version = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

bool SolutionReader::read(const char* path) {
  if (stream.is_open()) stream.close();
  stream.clear();
  stream.open(path, std::ios::in);
  struct stat st;
  // A directory opens on Linux and then reads as empty: it is no solution file either.
  if (!stream.is_open() || stat(path, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int error = stream.is_open() ? EISDIR : errno;
    stream.close();
    std::cerr << "Failed to read the solution file " << path << ": " << std::strerror(error) << std::endl;
    return false;
  }
  // A stanza is open from its package line until it has both a version and an installed
  // line; lines of a closed stanza before the next package line are ignored.
  Name name;
  bool open = false, has_version = false, has_installed = false, installed = false;
  uint32_t version = 0;
  std::string line;
  while (std::getline(stream, line)) {
    if (starts_with(line, "package: ", 9)) {
      name = name_table->intern(remove_blank(line, 9));
      open = true;
      has_version = has_installed = false;
    } else if (starts_with(line, "version: ", 9)) {
      const std::string text = remove_blank(line, 9);
      if (!read_version(text, version)) {
        std::cerr << "Version " << text << " in the solution file " << path << " is out of range" << std::endl;
        open = false;
        continue;
      }
      has_version = true;
    } else if (starts_with(line, "installed: ", 11)) {
      installed = line.find("true", 11) != std::string::npos;
      has_installed = true;
    } else {
      continue;
    }
    if (open && has_version && has_installed) {
      if (installed) solution.insert(PackageVersion(name, version));
      open = false;
    }
  }
  const bool ok = !stream.bad();
  stream.close();
  if (!ok) std::cerr << "Failed to read the solution file " << path << std::endl;
  return ok;
}

std::string remove_blank(const std::string& text, unsigned from) {
  std::string out;
  for (size_t i = from; i < text.size(); ++i)
    if (text[i] != ' ' && text[i] != '\t') out.push_back(text[i]);
  return out;
}
