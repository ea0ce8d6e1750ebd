// Transparent huge pages for large, freshly reserved column storage.
#pragma once

#include <cstddef>

namespace pelto {

// Asks the kernel to back the whole 2 MiB pages inside [begin, begin + bytes) with huge pages
// when they are first touched: one page fault per 2 MiB instead of one per 4 KiB. Only done
// where the kernel gives huge pages to advised memory without stalling the fault on memory
// compaction (see huge_pages.cpp); elsewhere, and for small storage, nothing happens.
void advise_huge_pages(const void* begin, std::size_t bytes);

}  // namespace pelto
