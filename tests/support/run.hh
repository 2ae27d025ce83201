// Running the built programs from tests: argv in, exit code and both output streams out.
#pragma once

#include <string>
#include <vector>

struct RunResult {
  int exit_code = -1;    // exit status, or 128 + signal number when killed by a signal
  std::string out;       // standard output
  std::string err;       // standard error
};

// Runs argv[0] (looked up on PATH when it has no '/') with the given standard input,
// in working directory `cwd` when it is not empty. Never goes through a shell.
RunResult run_program(const std::vector<std::string>& argv, const std::string& input = "",
                      const std::string& cwd = "");

// Path of a built program (zizuza2, pellix2, ...) in the build's bin folder.
std::string bin_path(const std::string& program);

// A fresh private directory under the system temporary folder, removed by the destructor.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes `text` to path()/name and returns the full path.
  std::string write(const std::string& name, const std::string& text) const;

private:
  std::string path_;
};

std::string read_file(const std::string& path);

// Splits text into lines (without the newline characters).
std::vector<std::string> split_lines(const std::string& text);
