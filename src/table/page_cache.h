// Anonymous memory in whole pages, where freed regions are kept mapped for a moment so that the
// next large buffer reuses pages already faulted in rather than fresh ones the kernel must
// clear; kept regions are unmapped a second after they were freed, by a thread of the cache's
// own when the process is idle.
#pragma once

#include <cstddef>

namespace pelto {

inline constexpr std::size_t kCachePageBytes = 4096;

struct TakenPages {
  void* begin = nullptr;
  bool fresh = false;  // mapped now: no page is in memory yet
};

// `pages` pages: the smallest kept region that holds them (its unused tail stays kept), else a
// fresh mapping. Throws std::bad_alloc when none can be mapped.
TakenPages take_pages(std::size_t pages);

// Gives back `pages` pages at `begin`, all or the tail of a region from take_pages. Safe on
// any thread.
void give_back_pages(void* begin, std::size_t pages) noexcept;

// Pages kept for reuse now.
std::size_t kept_pages();

}  // namespace pelto
