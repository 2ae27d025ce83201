// The run's names: the tool's name and sub-name, kept for log lines.
#pragma once

#include <string>

namespace RT {
extern std::string tname;   // empty at start
extern std::string stname;  // empty at start
}  // namespace RT

namespace XRT {
std::string get_tname();
std::string get_stname();
void set_tname(const std::string& name);
void set_stname(const std::string& name);
}  // namespace XRT
