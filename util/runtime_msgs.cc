/*
 * Plain global strings with no lock; the getters return copies, which a later set leaves
 * unchanged.
 */
#include "util/runtime_msgs.hh"

namespace RT {
std::string tname;
std::string stname;
}  // namespace RT

namespace XRT {
std::string get_tname() { return RT::tname; }
std::string get_stname() { return RT::stname; }
void set_tname(const std::string& name) { RT::tname = name; }
void set_stname(const std::string& name) { RT::stname = name; }
}  // namespace XRT
