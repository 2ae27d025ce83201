#include "util/logger.hh"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <iostream>
#include <streambuf>

namespace Logger {

int32_t verbosity = 1;
std::ostream* errf = nullptr;
std::ofstream* logf = nullptr;

std::ostream& error_stream() { return errf ? *errf : std::cerr; }

namespace {

// Standard error by whole lines. The line being gathered is the writing thread's own, in
// fixed storage: nothing allocates, so "Out of memory" still prints. A line longer than
// the storage goes out in pieces of its size.
class LineWriter : public std::streambuf {
protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) put(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }

  std::streamsize xsputn(const char* text, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) put(text[i]);
    return n;
  }

  int sync() override {
    send();
    return 0;
  }

private:
  static constexpr std::size_t kLine = 4096;
  struct Pending {
    char text[kLine];
    std::size_t size;
  };

  static Pending& pending() {
    thread_local Pending line{};  // trivial: no allocation, no guard
    return line;
  }

  static void put(char c) {
    Pending& line = pending();
    line.text[line.size++] = c;
    if (c == '\n' || line.size == kLine) send();
  }

  // A failed write loses the line, as stderr's own would; the stream stays usable.
  static void send() {
    Pending& line = pending();
    std::size_t done = 0;
    while (done < line.size) {
      const ssize_t n = write(STDERR_FILENO, line.text + done, line.size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    line.size = 0;
  }
};

}  // namespace

void write_whole_lines() {
  // Lives as long as the process: the streams are flushed by the exit handlers.
  static LineWriter* writer = new LineWriter();
  std::cerr.flush();
  std::clog.flush();
  std::cerr.rdbuf(writer);
  std::clog.rdbuf(writer);
  // Flushing after every insertion would send the pieces of a line one by one; a line
  // goes out at its end instead.
  std::cerr.unsetf(std::ios::unitbuf);
}

}  // namespace Logger
