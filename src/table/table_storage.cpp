// Where a column's storage comes from: its size decides, so freeing needs only the size.
#include "table/table_storage.h"

#include <cstdlib>
#include <cstring>

#include "core/fresh_storage.h"
#include "table/page_cache.h"

namespace pelto {

namespace {

// Under AddressSanitizer every buffer comes from malloc, which it watches: a read of a freed
// column's views is then reported rather than served from kept pages.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kWatched = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kWatched = true;
#else
constexpr bool kWatched = false;
#endif
#else
constexpr bool kWatched = false;
#endif

// Below this malloc serves well from its free lists; above it, its buffers are often mappings
// of their own, fresh on every call and unmapped on every free.
constexpr std::size_t kSmallestCached = std::size_t{256} << 10;

bool cached(std::size_t bytes) {
  return !kWatched && bytes >= kSmallestCached;
}

std::size_t pages_of(std::size_t bytes) {
  return (bytes + kCachePageBytes - 1) / kCachePageBytes;
}

}  // namespace

void* allocate_storage(std::size_t bytes, std::size_t written) {
  if (cached(bytes)) {
    const TakenPages pages = take_pages(pages_of(bytes));
    if (pages.fresh && written != 0) prepare_fresh_storage(pages.begin, written);
    return pages.begin;
  }
  void* storage = std::malloc(bytes == 0 ? 1 : bytes);
  if (storage == nullptr) throw std::bad_alloc();
  return storage;
}

void free_storage(void* storage, std::size_t bytes) noexcept {
  if (storage == nullptr) return;
  if (cached(bytes)) {
    give_back_pages(storage, pages_of(bytes));
  } else {
    std::free(storage);
  }
}

ShrunkStorage shrink_storage(void* storage, std::size_t bytes, std::size_t kept) noexcept {
  if (!cached(bytes)) return {std::realloc(storage, kept), kept};
  if (cached(kept)) {
    forget_pages_after(storage, pages_of(bytes), pages_of(kept));
    return {storage, bytes};
  }
  void* moved = std::malloc(kept);
  if (moved == nullptr) return {};
  std::memcpy(moved, storage, kept);
  give_back_pages(storage, pages_of(bytes));
  return {moved, kept};
}

}  // namespace pelto
