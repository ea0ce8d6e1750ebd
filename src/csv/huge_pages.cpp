// The huge-page hint and the kernel settings it depends on.
#include "csv/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace pelto {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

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

}  // namespace

void advise_huge_pages(const void* begin, std::size_t bytes) {
  static const bool pays = hint_pays();
  if (!pays || bytes < 2 * kHugePage) return;
  const auto start = (reinterpret_cast<std::uintptr_t>(begin) + kHugePage - 1) & ~(kHugePage - 1);
  const auto stop = (reinterpret_cast<std::uintptr_t>(begin) + bytes) & ~(kHugePage - 1);
  if (stop > start) {
    ::madvise(reinterpret_cast<void*>(start), stop - start, MADV_HUGEPAGE);  // only a hint
  }
}

}  // namespace pelto
