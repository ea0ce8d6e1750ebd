// Anonymous memory in whole pages, where freed regions are kept mapped for a moment so that the
// next large buffer reuses pages already faulted in rather than fresh ones the kernel must
// clear; kept regions are unmapped a second after they were freed, by a thread of the cache's
// own when the process is idle. Regions come in size classes (four to a doubling): a freed
// region serves any later request of its class whole, or of a class up to half its size, cut.
#pragma once

#include <cstddef>

namespace pelto {

inline constexpr std::size_t kCachePageBytes = 4096;

struct TakenPages {
  void* begin = nullptr;
  bool fresh = false;  // mapped now: no page is in memory yet
};

// At least `pages` pages (the size class's): a kept region of that class, else one of the
// smallest larger class kept up to twice the size, else a fresh mapping. Throws std::bad_alloc when
// none can be mapped.
TakenPages take_pages(std::size_t pages);

// Gives back the region that take_pages(pages) gave. Safe on any thread.
void give_back_pages(void* begin, std::size_t pages) noexcept;

// Lets the system have the memory of the pages past the first `kept` of that region; the
// region keeps its size and is given back whole.
void forget_pages_after(void* begin, std::size_t pages, std::size_t kept) noexcept;

// Pages kept for reuse now.
std::size_t kept_pages();

}  // namespace pelto
