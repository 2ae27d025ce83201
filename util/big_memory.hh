// Memory for the large arrays a run builds while it reads a document (name texts, kept
// lists, units, the intake tables). Requests of kHugeBytes or more are mapped on their
// own, aligned to and rounded up to kHugeBytes, and marked for transparent huge pages:
// the tables are touched once, mostly in order, so one page fault per 2 MiB instead of
// one per 4 KiB is most of what reading them costs. Smaller requests, and every request
// under AddressSanitizer (which then sees each array as its own block), go to malloc.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace big_memory {

constexpr size_t kHugeBytes = size_t{2} << 20;

// Throws std::bad_alloc when no memory is left. The memory is not initialised.
void* allocate(size_t bytes);
// `bytes` is the size given to allocate.
void release(void* p, size_t bytes) noexcept;

}  // namespace big_memory

// A std::allocator for vectors that grow large.
template <class T>
struct BigAllocator {
  typedef T value_type;
  BigAllocator() = default;
  template <class U>
  BigAllocator(const BigAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(big_memory::allocate(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { big_memory::release(p, n * sizeof(T)); }
  bool operator==(const BigAllocator&) const { return true; }
  bool operator!=(const BigAllocator&) const { return false; }
};

// A fixed-size array of trivial elements from big_memory, left uninitialised. Move-only.
template <class T>
class BigArray {
public:
  BigArray() = default;
  explicit BigArray(size_t n) : data_(static_cast<T*>(big_memory::allocate(n * sizeof(T)))), size_(n) {}
  BigArray(BigArray&& o) noexcept : data_(o.data_), size_(o.size_) {
    o.data_ = nullptr;
    o.size_ = 0;
  }
  BigArray& operator=(BigArray&& o) noexcept {
    if (this != &o) {
      big_memory::release(data_, size_ * sizeof(T));
      data_ = o.data_;
      size_ = o.size_;
      o.data_ = nullptr;
      o.size_ = 0;
    }
    return *this;
  }
  BigArray(const BigArray&) = delete;
  BigArray& operator=(const BigArray&) = delete;
  ~BigArray() { big_memory::release(data_, size_ * sizeof(T)); }

  T* get() const { return data_; }
  size_t size() const { return size_; }

private:
  T* data_ = nullptr;
  size_t size_ = 0;
};

// Small objects that live as long as the arena, carved one after another out of blocks
// from big_memory: no allocation of their own, no header, and never freed one by one.
class Arena {
public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  void* allocate(size_t bytes, size_t align);

private:
  std::vector<BigArray<unsigned char>> blocks_;
  size_t used_ = 0;  // of the last block
};

// Node allocator for node-based containers that never erase (a table filled while a
// document is read): single objects come from the arena and are given back with it;
// arrays (a hash table's buckets) go to the standard allocator.
template <class T>
struct ArenaAllocator {
  typedef T value_type;
  explicit ArenaAllocator(Arena& arena) : arena(&arena) {}
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>& o) : arena(o.arena) {}
  T* allocate(size_t n) {
    if (n == 1) return static_cast<T*>(arena->allocate(sizeof(T), alignof(T)));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) noexcept {
    if (n != 1) std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const ArenaAllocator<U>& o) const { return arena == o.arena; }
  template <class U>
  bool operator!=(const ArenaAllocator<U>& o) const { return arena != o.arena; }
  Arena* arena;
};
