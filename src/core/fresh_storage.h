// Page-level preparation of large, freshly reserved column storage before its first touch.
#pragma once

#include <cstddef>

namespace pelto {

// Maps the pages of [begin, begin + bytes) in one call instead of one page fault per 4 KiB
// page as the walks first write them, and asks for transparent huge pages where the kernel
// gives them to advised memory without stalling on memory compaction (see fresh_storage.cpp).
// Both are hints: small storage, and kernels without them, are left alone.
void prepare_fresh_storage(const void* begin, std::size_t bytes);

}  // namespace pelto
