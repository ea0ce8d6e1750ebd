// Page hints for fresh column storage and the kernel settings they depend on.
#include "core/fresh_storage.h"

#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace pelto {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kSmallestPopulated = std::uintptr_t{1} << 20;

// The selected word of a sysfs setting such as "always defer [madvise] never".
std::string selected_setting(const char* path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  const auto open = line.find('[');
  const auto close = line.find(']', open);
  if (open == std::string::npos || close == std::string::npos) return {};
  return line.substr(open + 1, close - open - 1);
}

// Advised memory gets huge pages when THP is "always" or "madvise". With defrag set to
// "madvise" (or "always", "defer+madvise") a fault in advised memory compacts memory
// synchronously when no huge page is free, which was seen to stall a read for most of a
// second; with "defer" or "never" it falls back to small pages at once.
bool hint_pays() {
  const std::string enabled = selected_setting("/sys/kernel/mm/transparent_hugepage/enabled");
  const std::string defrag = selected_setting("/sys/kernel/mm/transparent_hugepage/defrag");
  return (enabled == "always" || enabled == "madvise") && (defrag == "defer" || defrag == "never");
}

void advise_huge_pages(std::uintptr_t begin, std::uintptr_t end, HugePages huge_pages) {
  static const bool pays = hint_pays();
  const auto start = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const auto stop = end & ~(kHugePage - 1);
  if ((pays || huge_pages == HugePages::ALWAYS) && stop >= start + 2 * kHugePage) {
    ::madvise(reinterpret_cast<void*>(start), stop - start, MADV_HUGEPAGE);  // only a hint
  }
}

// Whether the page in the middle of [start, stop) is mapped: storage the allocator hands out
// again (a filter run twice) has every page mapped, and walking them all to populate them cost
// a value filter a sixth of its time; fresh storage has none.
bool already_mapped(std::uintptr_t start, std::uintptr_t stop) {
  const std::uintptr_t middle = (start + (stop - start) / 2) & ~(kPage - 1);
  unsigned char resident = 0;
  return ::mincore(reinterpret_cast<void*>(middle), kPage, &resident) == 0 && (resident & 1) != 0;
}

// Faulting the pages in one by one was measured at about an eighth of the kernel time of a
// read of a string-heavy real file; populating them in one call saves most of the per-fault
// work (the pages are still cleared and charged). All of them are written by the walks anyway.
void populate_pages(std::uintptr_t begin, std::uintptr_t end) {
#ifdef MADV_POPULATE_WRITE
  const auto start = begin & ~(kPage - 1);
  const auto stop = end & ~(kPage - 1);
  if (stop >= start + kSmallestPopulated && !already_mapped(start, stop)) {
    ::madvise(reinterpret_cast<void*>(start), stop - start, MADV_POPULATE_WRITE);  // a hint
  }
#else
  (void)begin;
  (void)end;
#endif
}

}  // namespace

void prepare_fresh_storage(const void* begin, std::size_t bytes, HugePages huge_pages) {
  const auto start = reinterpret_cast<std::uintptr_t>(begin);
  advise_huge_pages(start, start + bytes, huge_pages);  // before the pages exist
  populate_pages(start, start + bytes);
}

}  // namespace pelto
