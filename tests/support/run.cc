/*
 * Runs helper programs with their standard streams tied to temporary files, and offers the file
 * and text helpers the tests build on. run_program writes the input, forks, waits for the child to
 * end and only then reads both outputs back. TempDir uses it too, to remove its folder.
 */
#include "support/run.hh"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string slurp_fd(int fd) {
  std::string text;
  char buf[65536];
  // The child shares this file offset and leaves it at the end of what it wrote, so reading needs
  // a rewind.
  lseek(fd, 0, SEEK_SET);
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  return text;
}

int temp_fd() {
  char name[] = "/tmp/z2test_XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  // The file lives on through its descriptor and disappears once the last one closes, even if the
  // test crashes.
  unlink(name);
  return fd;
}

}  // namespace

RunResult run_program(const std::vector<std::string>& argv, const std::string& input,
                      const std::string& cwd) {
  // Files rather than pipes for the outputs: no deadlock however much the child writes.
  int in_fd = temp_fd(), out_fd = temp_fd(), err_fd = temp_fd();
  if (write(in_fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    throw std::runtime_error("cannot write the child's input");
  // Without the rewind the child would start at end of file and see no input.
  lseek(in_fd, 0, SEEK_SET);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or print twice.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  RunResult r;
  // A child killed by signal 11 is reported as 139, as shells do.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = slurp_fd(out_fd);
  r.err = slurp_fd(err_fd);
  close(in_fd);
  close(out_fd);
  close(err_fd);
  return r;
}

std::string bin_path(const std::string& program) { return std::string(Z2_BIN_DIR) + "/" + program; }

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/z2test_dir_XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  // Tests own only flat files in their directory, or shallow trees made by the programs.
  std::vector<std::string> argv = {"rm", "-rf", path_};
  // rm is looked up through PATH, so a test that replaces PATH must restore it before this runs.
  run_program(argv);
}

std::string TempDir::write(const std::string& name, const std::string& text) const {
  std::string full = path_ + "/" + name;
  std::ofstream f(full, std::ios::binary);
  f << text;
  // The stream closes on return, so a program started afterwards sees the full text.
  return full;
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  // A final newline adds no empty line, while blank lines inside the text are kept.
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}
