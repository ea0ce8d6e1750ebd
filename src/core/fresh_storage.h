// Page-level preparation of large, freshly reserved column storage before its first touch.
#pragma once

#include <cstddef>
#include <vector>

namespace pelto {

// Maps the pages of [begin, begin + bytes) in one call instead of one page fault per 4 KiB
// page as the walks first write them, and asks for transparent huge pages where the kernel
// gives them to advised memory without stalling on memory compaction (see fresh_storage.cpp).
// Both are hints: small storage, and kernels without them, are left alone.
void prepare_fresh_storage(const void* begin, std::size_t bytes);

// `rows` value-initialised elements for a kernel that then writes every one: the pages are
// mapped in one call before the (vectorised) zeroing, which then costs one pass rather than
// a fault per page.
template <class T>
std::vector<T> fresh_vector(std::size_t rows) {
  std::vector<T> values;
  values.reserve(rows);
  prepare_fresh_storage(values.data(), rows * sizeof(T));
  values.resize(rows);
  return values;
}

}  // namespace pelto
