/*
 * Builds shell scripts that answer in place of real tools, written directly as executables or
 * through a quoted command prefix.
 */
#include "support/stand_in.hh"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// dir_ is declared before bin_ and work_, so its path is ready here.
StandIns::StandIns() : bin_(dir_.path() + "/bin"), work_(dir_.path() + "/work") {
  EXPECT_EQ(mkdir(bin_.c_str(), 0700), 0) << bin_;
  EXPECT_EQ(mkdir(work_.c_str(), 0700), 0) << work_;
}

void StandIns::add(const std::string& name, const std::string& body) const {
  const std::string path = dir_.write("bin/" + name, stand_in_script("d='" + folder() + "'\n" + body));
  EXPECT_EQ(chmod(path.c_str(), 0700), 0) << path;
}

std::string StandIns::read(const std::string& name) const { return read_file(folder() + "/" + name); }

void StandIns::remove(const std::string& name) const { unlink((folder() + "/" + name).c_str()); }

std::string stand_in_script(const std::string& body) {
  return "#!/bin/sh\n" + body + (body.empty() || body.back() != '\n' ? "\n" : "");
}

std::string with_stand_in(const std::string& name, const std::string& body) {
  std::string quoted;  // the script as one single-quoted shell word
  // Single quotes cannot contain one, so each closes the word, adds an escaped quote and reopens:
  // it's becomes it'\''s.
  for (char c : stand_in_script(body)) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  // Passing the script through %s keeps its percent signs and backslashes literal.
  return "mkdir -p stub && printf '%s' '" + quoted + "' > stub/" + name + " && chmod +x stub/" + name +
         " && PATH=\"$PWD/stub:$PATH\" ";
}
