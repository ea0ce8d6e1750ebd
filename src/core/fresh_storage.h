// Page-level preparation of large, freshly reserved column storage before its first touch.
#pragma once

#include <cstddef>
#include <vector>

namespace pelto {

// When fresh storage asks for transparent huge pages.
enum class HugePages {
  // Only where the kernel gives them to advised memory without stalling on memory compaction.
  WITHOUT_STALL,
  // Whatever the kernel's defrag setting, as NumPy asks for every array of 4 MiB or more: for
  // the result of a kernel that one thread writes in one pass, where clearing 4 KiB pages
  // costs more than the work itself. The risk is the stall a fault may take compacting memory
  // when no huge page is free.
  ALWAYS,
};

// Maps the pages of [begin, begin + bytes) in one call instead of one page fault per 4 KiB
// page as the walks first write them, and asks for transparent huge pages as `huge_pages`
// says (see fresh_storage.cpp). Both are hints: small storage, and kernels without them, are
// left alone.
void prepare_fresh_storage(const void* begin, std::size_t bytes,
                           HugePages huge_pages = HugePages::WITHOUT_STALL);

// `rows` value-initialised elements for a kernel that then writes every one: the pages are
// mapped in one call before the (vectorised) zeroing, which then costs one pass rather than
// a fault per page.
template <class T>
std::vector<T> fresh_vector(std::size_t rows, HugePages huge_pages = HugePages::WITHOUT_STALL) {
  std::vector<T> values;
  values.reserve(rows);
  prepare_fresh_storage(values.data(), rows * sizeof(T), huge_pages);
  values.resize(rows);
  return values;
}

// Gives back what a vector reserved from an estimate holds beyond twice its size (a copy of its
// elements, then fewer than the spare room), so that a result sized from a bad guess does not
// pin the memory of the guess.
template <class T>
void release_spare_room(std::vector<T>& values) {
  if (values.capacity() > 2 * values.size()) values.shrink_to_fit();
}

}  // namespace pelto
