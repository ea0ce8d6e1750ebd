// The page cache: kept regions by size, joined with their kept neighbours, best fit on take,
// released oldest first past a limit and a second after their release by a thread that runs
// only while regions are kept.
#include "table/page_cache.h"

#include <pthread.h>
#include <sys/mman.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace pelto {

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for a job's next step, or a benchmark's next run, to reuse what the last one
// freed; short enough that an idle process soon holds only the tables it keeps.
constexpr auto kKeepFor = std::chrono::seconds(1);
constexpr std::size_t kMaxKeptPages = (std::size_t{1} << 30) / kCachePageBytes;
constexpr std::size_t kMaxKeptRegions = 256;

struct Region {
  char* begin = nullptr;
  std::size_t pages = 0;
  Clock::time_point freed;
};

void unmap(const Region& region) {
  ::munmap(region.begin, region.pages * kCachePageBytes);
}

void unmap(const std::vector<Region>& regions) {
  for (const Region& region : regions) unmap(region);
}

void* map_pages(std::size_t pages) {
  void* fresh = ::mmap(nullptr, pages * kCachePageBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return fresh == MAP_FAILED ? nullptr : fresh;
}

class PageCache {
 public:
  static PageCache& instance() {
    // Never destroyed: the releasing thread may still wait on it while the process exits.
    static PageCache* const cache = new PageCache();
    return *cache;
  }

  TakenPages take(std::size_t pages) {
    if (void* kept = take_kept(pages)) return {kept, false};
    if (void* fresh = map_pages(pages)) return {fresh, true};
    release_all();  // the kept pages may be what the mapping lacked
    if (void* fresh = map_pages(pages)) return {fresh, true};
    throw std::bad_alloc();
  }

  void give_back(char* begin, std::size_t pages) noexcept {
    std::vector<Region> released;
    {
      std::lock_guard lock(mutex_);
      keep_or_unmap(joined_with_neighbours({begin, pages, Clock::now()}));
      try {
        released.reserve(regions_.size());  // room for every region: nothing below throws
      } catch (const std::bad_alloc&) {
        return;  // the releasing thread, or a later call, lets them go
      }
      take_expired(Clock::now(), released);
      while (kept_pages_ > kMaxKeptPages || regions_.size() > kMaxKeptRegions) {
        released.push_back(take_region(oldest()));
      }
      start_releasing();
    }
    unmap(released);
  }

  std::size_t kept() {
    std::lock_guard lock(mutex_);
    return kept_pages_;
  }

 private:
  using Regions = std::multimap<std::size_t, Region>;  // by size in pages

  PageCache() { ::pthread_atfork(&before_fork, &after_fork_in_parent, &after_fork_in_child); }

  // A fork copies the kept pages but not the releasing thread: the child lets them go at once.
  static void before_fork() { instance().mutex_.lock(); }
  static void after_fork_in_parent() { instance().mutex_.unlock(); }
  static void after_fork_in_child() {
    PageCache& cache = instance();
    std::vector<Region> all;
    while (!cache.regions_.empty()) all.push_back(cache.take_region(cache.regions_.begin()));
    cache.releasing_ = false;
    cache.mutex_.unlock();
    unmap(all);
  }

  void* take_kept(std::size_t pages) {
    std::lock_guard lock(mutex_);
    const auto fit = regions_.lower_bound(pages);
    if (fit == regions_.end()) return nullptr;
    const Region region = take_region(fit);
    if (region.pages > pages) {
      keep_or_unmap({region.begin + pages * kCachePageBytes, region.pages - pages, region.freed});
    }
    return region.begin;
  }

  void keep_or_unmap(const Region& region) noexcept {
    try {
      regions_.emplace(region.pages, region);
      kept_pages_ += region.pages;
    } catch (const std::bad_alloc&) {
      unmap(region);  // no memory left to note it
    }
  }

  // The region with the kept ones that touch it: a block and the tail it gave back when its
  // builder trimmed it are whole again for the next builder's block of that size.
  Region joined_with_neighbours(Region region) {
    for (auto at = regions_.begin(); at != regions_.end();) {
      const Region& other = at->second;
      const bool before = other.begin + other.pages * kCachePageBytes == region.begin;
      if (!before && region.begin + region.pages * kCachePageBytes != other.begin) {
        ++at;
        continue;
      }
      if (before) region.begin = other.begin;
      region.pages += other.pages;
      kept_pages_ -= other.pages;
      at = regions_.erase(at);
    }
    return region;
  }

  Region take_region(Regions::iterator at) {
    const Region region = at->second;
    regions_.erase(at);
    kept_pages_ -= region.pages;
    return region;
  }

  // Few regions are kept, so a scan finds the oldest.
  Regions::iterator oldest() {
    auto found = regions_.begin();
    for (auto at = regions_.begin(); at != regions_.end(); ++at) {
      if (at->second.freed < found->second.freed) found = at;
    }
    return found;
  }

  void take_expired(Clock::time_point now, std::vector<Region>& expired) {
    for (auto at = regions_.begin(); at != regions_.end();) {
      const auto next = std::next(at);
      if (at->second.freed + kKeepFor <= now) expired.push_back(take_region(at));
      at = next;
    }
  }

  void release_all() {
    std::vector<Region> all;
    {
      std::lock_guard lock(mutex_);
      while (!regions_.empty()) all.push_back(take_region(regions_.begin()));
    }
    unmap(all);
  }

  // Without the thread (none could start) regions still go at the next give_back past their
  // time, or past a limit.
  void start_releasing() {
    if (releasing_ || regions_.empty()) return;
    try {
      std::thread([this] { release_while_kept(); }).detach();
      releasing_ = true;
    } catch (const std::system_error&) {
    }
  }

  void release_while_kept() {
    std::unique_lock lock(mutex_);
    while (!regions_.empty()) {
      const auto first = oldest();
      const auto due = first->second.freed + kKeepFor;
      if (Clock::now() < due) {
        expiry_.wait_until(lock, due);
        continue;
      }
      const Region region = take_region(first);
      lock.unlock();
      unmap(region);
      lock.lock();
    }
    releasing_ = false;
  }

  std::mutex mutex_;
  std::condition_variable expiry_;  // never notified: the thread only waits for time to pass
  Regions regions_;
  std::size_t kept_pages_ = 0;
  bool releasing_ = false;
};

}  // namespace

TakenPages take_pages(std::size_t pages) {
  return PageCache::instance().take(pages);
}

void give_back_pages(void* begin, std::size_t pages) noexcept {
  PageCache::instance().give_back(static_cast<char*>(begin), pages);
}

std::size_t kept_pages() {
  return PageCache::instance().kept();
}

}  // namespace pelto
