#include "util/big_memory.hh"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace big_memory {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapped = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMapped = false;
#else
constexpr bool kMapped = true;
#endif
#else
constexpr bool kMapped = true;
#endif

bool mapped(size_t bytes) { return kMapped && bytes >= kHugeBytes; }
size_t rounded(size_t bytes) { return (bytes + kHugeBytes - 1) & ~(kHugeBytes - 1); }

}  // namespace

void* allocate(size_t bytes) {
  if (!mapped(bytes)) {
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    return p;
  }
  const size_t size = rounded(bytes);
  // Map one huge page more than needed and cut the ends off, so the range is aligned.
  void* raw = mmap(nullptr, size + kHugeBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugeBytes - 1) & ~(kHugeBytes - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t tail = aligned + size, end = start + size + kHugeBytes;
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
  void* p = reinterpret_cast<void*>(aligned);
  madvise(p, size, MADV_HUGEPAGE);  // a hint: without huge pages the memory is as good
  return p;
}

void release(void* p, size_t bytes) noexcept {
  if (!p) return;
  if (!mapped(bytes))
    std::free(p);
  else
    munmap(p, rounded(bytes));
}

}  // namespace big_memory

void* Arena::allocate(size_t bytes, size_t align) {
  // Blocks start at malloc's or a page's alignment; offsets are aligned within them.
  assert(align && (align & (align - 1)) == 0 && align <= alignof(std::max_align_t));
  size_t at = (used_ + align - 1) & ~(align - 1);
  if (blocks_.empty() || at + bytes > blocks_.back().size()) {
    // Blocks double from 64 KiB to the huge size, so a small table stays small.
    const size_t next =
        blocks_.empty() ? size_t{1} << 16 : std::min(blocks_.back().size() * 2, big_memory::kHugeBytes);
    blocks_.emplace_back(std::max(next, bytes));
    at = 0;
  }
  used_ = at + bytes;
  return blocks_.back().get() + at;
}
