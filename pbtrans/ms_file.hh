// A buffered file over a POSIX descriptor that can switch between reading and writing,
// and a variable-length big-endian encoding of unsigned 64-bit numbers whose first byte
// tells the length (1, 2, 3, 4 or 9 bytes).
#pragma once

#include <cstdint>
#include <cstdio>

namespace pbt {

enum FileMode { READ = 0, WRITE = 1 };

class File {
public:
  static const int buffer_size = 1024;

  int fd = -1;  // -1: no file open (also after a failed open)
  FileMode mode = READ;
  unsigned char* buf = nullptr;
  int size = -1;  // read mode: bytes of the last fill (short: end of file); write mode: -1
  int pos = 0;    // next byte of buf to read or write
  bool own_fd = true;

  File() {}
  File(int fd_, FileMode mode_, bool own = true) { open(fd_, mode_, own); }
  File(const char* name, const char* mode_) { open(name, mode_); }
  ~File() { close(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  void open(int fd_, FileMode mode_, bool own = true);
  // Letters as fopen's: 'r' reads, 'w' truncates, 'a' appends, '+' reads and writes.
  void open(const char* name, const char* mode_);
  void close();
  bool null() const { return fd == -1; }

  // The next byte (0-255), or EOF at the end of the file.
  int getChar() {
    if (mode == WRITE) switchToRead();
    return getCharQ();
  }
  // getChar for a file that is only read.
  int getCharQ() {
    if (pos < size) return buf[pos++];
    if (size < buffer_size) return EOF;
    fill();
    if (size == 0) return EOF;
    return buf[pos++];
  }
  void putChar(unsigned char c) {
    if (mode == READ) switchToWrite();
    if (pos == buffer_size) flush();
    buf[pos++] = c;
  }
  void seek(int64_t offset, int whence = SEEK_SET);
  int64_t tell();

private:
  void fill();   // one read of buffer_size bytes; a failing read counts as the end
  void flush();  // writes the pos buffered bytes
  void switchToRead();
  void switchToWrite();
};

void putUInt(File& out, uint64_t value);
// 0 at the end of the file, like an encoded 0. A value that the end of the file cuts off
// ends the run with a message and exit code 1: a short number would be silently wrong.
uint64_t getUInt(File& in);

}  // namespace pbt
