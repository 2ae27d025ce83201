#include "frontend/common_types.hh"

namespace version_operators {

bool evaluate(unsigned v, Operator op, unsigned w) {
  switch (op) {
    case NONE: return true;
    case EQUAL: return v == w;
    case NOT_EQUAL: return v != w;
    case GREATER_EQUAL: return v >= w;
    case GREATER: return v > w;
    case LESS_EQUAL: return v <= w;
    case LESS: return v < w;
  }
  return false;
}

const char* to_string(Operator op) {
  static const char* const texts[] = {"", "=", "!=", ">=", ">", "<=", "<"};
  if (op < 0 || op > 6) return nullptr;
  return texts[op];
}

}  // namespace version_operators

const char* to_string(KeepValue keep) {
  switch (keep) {
    case KEEP_NONE: return "KEEP_NONE";
    case KEEP_VERSION: return "KEEP_VERSION";
    case KEEP_PACKAGE: return "KEEP_PACKAGE";
    case KEEP_FEATURE: return "KEEP_FEATURE";
  }
  return nullptr;
}

uint64_t string_hash(const char* text, size_t length) {
  uint64_t h = 0;
  for (size_t i = 0; i < length; ++i)
    h = h * 5 + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(text[i])));
  return h;
}

namespace {
const InternedName empty_name{std::string(), 0};
}

Name::Name() : entry_(&empty_name) {}

std::ostream& operator<<(std::ostream& out, const Name& name) { return out << name.str(); }

Name NameTable::intern(std::string_view text) {
  auto it = index_.find(text);
  if (it != index_.end()) return Name(it->second);
  entries_.push_back(InternedName{std::string(text), string_hash(text.data(), text.size())});
  const InternedName* entry = &entries_.back();
  index_.emplace(std::string_view(entry->text), entry);
  return Name(entry);
}

Name NameTable::find(std::string_view text, bool& found) const {
  auto it = index_.find(text);
  found = it != index_.end();
  return found ? Name(it->second) : Name();
}

std::string PackageVersion::to_string() const {
  return "[" + name.str() + "," + std::to_string(version) + "]";
}

namespace collection_printing {

std::ostream& print(std::ostream& out, const std::vector<PackageVersions>& list) {
  const char* sep = "";
  for (const PackageVersions& p : list) {
    out << sep << p.name;
    if (p.op != version_operators::NONE) out << version_operators::to_string(p.op) << p.version;
    sep = ", ";
  }
  return out;
}

std::ostream& print(std::ostream& out, const PackageFormula& formula) {
  const char* sep = "";
  for (const PackageVersionsList* list : formula) {
    out << sep;
    print(out, *list);
    sep = " & ";
  }
  return out;
}

std::ostream& print(std::ostream& out, const std::vector<PackageVersion>& list) {
  const char* sep = "";
  for (const PackageVersion& p : list) {
    out << sep << p.to_string();
    sep = ", ";
  }
  return out;
}

}  // namespace collection_printing
