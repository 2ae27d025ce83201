/*
 * Buffers reads and writes on one file descriptor and stores unsigned integers in one to nine
 * bytes. While reading, the descriptor stands size - pos bytes ahead of the logical position;
 * while writing, size is -1 and buf holds pos bytes not yet written. Switching mode or seeking has
 * to settle that difference first, so the order of flush, fill and lseek matters.
 */
#include "pbtrans/ms_file.hh"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pbtrans/core/pb_types.hh"
#include "util/run_control.hh"

namespace pbt {

void File::open(int fd_, FileMode mode_, bool own) {
  if (fd != -1) close();
  fd = fd_;
  mode = mode_;
  own_fd = own;
  pos = 0;
  buf = (unsigned char*)xmalloc(buffer_size);
  if (mode == READ)
    fill();
  else
    size = -1;
}

void File::open(const char* name, const char* mode_) {
  if (fd != -1) close();
  bool has_r = strchr(mode_, 'r') != nullptr;
  // "r+" starts in READ and "w+" in WRITE, both on a descriptor open in both directions, which
  // switching modes relies on.
  int flags = strchr(mode_, '+') != nullptr ? O_RDWR : has_r ? O_RDONLY : O_WRONLY;
  if (!has_r) flags |= O_CREAT;
  if (strchr(mode_, 'w') != nullptr) flags |= O_TRUNC;
  int d = ::open(name, flags | O_CLOEXEC, 0666);
  if (d == -1) {
    fd = -1;
    return;
  }
  if (strchr(mode_, 'a') != nullptr) lseek(d, 0, SEEK_END);
  open(d, has_r ? READ : WRITE, true);
}

void File::close() {
  if (fd == -1) return;
  // Pending bytes must go out while buf and the descriptor still exist; the final fd = -1 makes a
  // second close do nothing.
  if (mode == WRITE) flush();
  xfree(buf);
  buf = nullptr;
  if (own_fd) ::close(fd);
  fd = -1;
}

void File::fill() {
  ssize_t n;
  do n = ::read(fd, buf, buffer_size);
  while (n < 0 && errno == EINTR);
  // A failed read leaves an empty buffer, just as the end of the file does.
  size = n < 0 ? 0 : (int)n;
  pos = 0;
}

void File::flush() {
  int done = 0;
  while (done < pos) {
    ssize_t n = ::write(fd, buf + done, (size_t)(pos - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // nothing more can be written; the bytes are lost as with stdio
    // A short write is continued from where it stopped.
    done += (int)n;
  }
  pos = 0;
}

void File::switchToRead() {
  // fill overwrites buf and resets pos, so the reverse order would lose the pending bytes.
  flush();
  fill();
  mode = READ;
}

void File::switchToWrite() {
  // The descriptor stands after the buffered bytes; writing starts at the logical position.
  if (size - pos > 0) lseek(fd, -(off_t)(size - pos), SEEK_CUR);
  size = -1;
  mode = WRITE;
  pos = 0;
}

void File::seek(int64_t offset, int whence) {
  if (mode == WRITE) {
    flush();
    lseek(fd, (off_t)offset, whence);
  } else {
    // A relative move counts from the logical position: with 100 bytes buffered and 30 consumed,
    // +10 becomes -60 for the descriptor.
    if (whence == SEEK_CUR) offset -= size - pos;
    lseek(fd, (off_t)offset, whence);
    fill();
  }
}

int64_t File::tell() {
  int64_t at = (int64_t)lseek(fd, 0, SEEK_CUR);
  return mode == READ ? at - (size - pos) : at;
}

void putUInt(File& out, uint64_t value) {
  // From 0x80 up, bits 5 and 6 of the first byte give the length. In the two- to four-byte forms
  // its low five bits carry the top of the value: 300 (0x12C) becomes 0x81 0x2C, and 0x2000 is the
  // first value to need three bytes.
  if (value < 0x80) {
    out.putChar((unsigned char)value);
  } else if (value < 0x2000) {
    out.putChar((unsigned char)(0x80 | (value >> 8)));
    out.putChar((unsigned char)value);
  } else if (value < 0x200000) {
    out.putChar((unsigned char)(0xA0 | (value >> 16)));
    out.putChar((unsigned char)(value >> 8));
    out.putChar((unsigned char)value);
  } else if (value < 0x20000000) {
    out.putChar((unsigned char)(0xC0 | (value >> 24)));
    out.putChar((unsigned char)(value >> 16));
    out.putChar((unsigned char)(value >> 8));
    out.putChar((unsigned char)value);
  } else {
    out.putChar(0xE0);
    for (int shift = 56; shift >= 0; shift -= 8) out.putChar((unsigned char)(value >> shift));
  }
}

namespace {
uint64_t nextByte(File& in) {
  int c = in.getChar();
  if (c == EOF) {
    fprintf(stderr, "ERROR! Encoded number cut off by the end of the file.\n");
    end_run(1);
  }
  return (uint64_t)c;
}
}  // namespace

uint64_t getUInt(File& in) {
  int first = in.getChar();
  // An end of file here gives 0, the same result as a stored zero, while an end inside a number is
  // fatal in nextByte.
  if (first == EOF) return 0;
  uint64_t byte0 = (uint64_t)first;
  if (byte0 < 0x80) return byte0;
  uint64_t high = byte0 & 0x1F;
  switch ((byte0 >> 5) & 3) {
    case 0: return (high << 8) | nextByte(in);
    case 1: {
      uint64_t v = high << 16;
      // Separate statements fix the byte order, because the operands of one | may be evaluated in
      // either order.
      v |= nextByte(in) << 8;
      return v | nextByte(in);
    }
    case 2: {
      uint64_t v = high << 24;
      v |= nextByte(in) << 16;
      v |= nextByte(in) << 8;
      return v | nextByte(in);
    }
    default: {
      uint64_t v = 0;
      for (int i = 0; i < 8; i++) v = (v << 8) | nextByte(in);
      return v;
    }
  }
}

}  // namespace pbt
