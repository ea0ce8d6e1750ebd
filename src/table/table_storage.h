// Storage of the package's table columns (text views and blocks): buffers of a quarter MiB and
// more come from the page cache, so a column freed by one step lends its pages, already
// faulted in, to the next; smaller ones from malloc. The process's malloc is left as it is.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace pelto {

// At least `bytes` bytes, aligned for any scalar, of which the caller writes the first
// `written` before it reads them: fresh pages under those are mapped in one call (see
// prepare_fresh_storage), and pages kept for reuse, already in memory, are not walked again.
// Throws std::bad_alloc.
void* allocate_storage(std::size_t bytes, std::size_t written = 0);
// Frees `bytes` bytes from allocate_storage (or shrink_storage) on any thread.
void free_storage(void* storage, std::size_t bytes) noexcept;
// Storage after a shrink, and the size to free it with.
struct ShrunkStorage {
  void* storage = nullptr;
  std::size_t bytes = 0;
};

// Keeps the first `kept` (> 0) of `bytes` bytes of storage and lets the memory of the rest
// go: in place unless they leave the page cache for malloc. Null storage when that copy finds
// no memory; the storage is then as it was.
ShrunkStorage shrink_storage(void* storage, std::size_t bytes, std::size_t kept) noexcept;

// A deleter for storage of `bytes` bytes.
struct StorageDeleter {
  std::size_t bytes = 0;
  void operator()(const void* storage) const noexcept {
    free_storage(const_cast<void*>(storage), bytes);
  }
};

// A vector's allocator over the same storage; `written` for a vector that is reserved once
// and then has every reserved element written. Any one frees what another allocated.
template <class T>
struct StorageAllocator {
  using value_type = T;
  using is_always_equal = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;

  StorageAllocator() = default;
  explicit StorageAllocator(bool written) noexcept : written(written) {}
  template <class U>
  StorageAllocator(const StorageAllocator<U>& other) noexcept : written(other.written) {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    return static_cast<T*>(allocate_storage(bytes, written ? bytes : 0));
  }
  void deallocate(T* storage, std::size_t n) noexcept { free_storage(storage, n * sizeof(T)); }

  template <class U>
  bool operator==(const StorageAllocator<U>&) const noexcept {
    return true;
  }

  bool written = false;
};

template <class T>
using StorageVector = std::vector<T, StorageAllocator<T>>;

}  // namespace pelto
