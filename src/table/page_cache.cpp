// The page cache: kept regions by size class; a request takes the last freed region of its
// class, else one of the next larger class that has one, up to twice its size, cut. Regions are
// released oldest first past a limit, to make way for fresh pages, and a second after their
// release by a thread that runs only while regions are kept.
#include "table/page_cache.h"

#include <pthread.h>
#include <sys/mman.h>

#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdint>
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

// The pages of the size class of `pages`: four classes to each doubling, so a class holds at
// most a quarter more than asked for (pages past the request are never touched unless used).
std::size_t class_pages(std::size_t pages) {
  if (pages <= 4) return pages;
  const std::size_t step = std::bit_floor(pages - 1) / 4;
  return (pages + step - 1) / step * step;
}

struct Region {
  char* begin = nullptr;
  Clock::time_point freed;
};

void unmap(char* begin, std::size_t pages) {
  ::munmap(begin, pages * kCachePageBytes);
}

void* map_pages(std::size_t pages) {
  void* fresh = ::mmap(nullptr, pages * kCachePageBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return fresh == MAP_FAILED ? nullptr : fresh;
}

// Regions taken out of the cache, unmapped once its lock is let go.
struct Released {
  std::size_t pages = 0;
  Region region;
};

void unmap(const std::vector<Released>& released) {
  for (const Released& one : released) unmap(one.region.begin, one.pages);
}

class PageCache {
 public:
  static PageCache& instance() {
    // Never destroyed: the releasing thread may still wait on it while the process exits.
    static PageCache* const cache = new PageCache();
    return *cache;
  }

  TakenPages take(std::size_t pages) {
    std::vector<Released> displaced;
    displaced.reserve(1);  // room for the tail of a larger region
    void* kept = take_kept_or_displace(pages, displaced);
    unmap(displaced);
    if (kept != nullptr) return {kept, false};
    if (void* fresh = map_pages(pages)) return {fresh, true};
    release_all();  // the kept pages may be what the mapping lacked
    if (void* fresh = map_pages(pages)) return {fresh, true};
    throw std::bad_alloc();
  }

  void give_back(char* begin, std::size_t pages) noexcept {
    std::vector<Released> released;
    {
      std::lock_guard lock(mutex_);
      try {
        classes_[pages].push_back({begin, Clock::now()});
        kept_pages_ += pages;
      } catch (const std::bad_alloc&) {
        unmap(begin, pages);  // no memory left to note it
        return;
      }
      try {
        release_expired(Clock::now(), released);
        while (kept_pages_ > kMaxKeptPages) release_oldest(oldest_class(), released);
      } catch (const std::bad_alloc&) {
        // what was taken is in `released`; the rest goes later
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
  // The kept regions of each class, oldest first.
  using Classes = std::map<std::size_t, std::vector<Region>>;

  PageCache() { ::pthread_atfork(&before_fork, &after_fork_in_parent, &after_fork_in_child); }

  // A fork copies the kept pages but not the releasing thread: the child lets them go at once.
  static void before_fork() { instance().mutex_.lock(); }
  static void after_fork_in_parent() { instance().mutex_.unlock(); }
  static void after_fork_in_child() {
    PageCache& cache = instance();
    const Classes all = std::move(cache.classes_);
    cache.classes_.clear();
    cache.kept_pages_ = 0;
    cache.releasing_ = false;
    cache.mutex_.unlock();
    unmap_all(all);
  }

  static void unmap_all(const Classes& classes) {
    for (const auto& [pages, regions] : classes) {
      for (const Region& region : regions) unmap(region.begin, pages);
    }
  }

  void* take_kept_or_displace(std::size_t pages, std::vector<Released>& displaced) {
    std::lock_guard lock(mutex_);
    if (const auto found = smallest_class_from(pages);
        found != classes_.end() && found->first <= 2 * pages) {
      char* begin = found->second.back().begin;  // the last freed: likeliest in the CPU caches
      found->second.pop_back();
      kept_pages_ -= found->first;
      if (found->first > pages) {  // a larger class's region: its pages past the request go
        displaced.push_back({found->first - pages, {begin + pages * kCachePageBytes, {}}});
      }
      return begin;
    }
    // Fresh pages displace as many kept ones of smaller classes, oldest first: this request
    // could not use them (a threaded read's per-range views once joined, say), and beside the
    // fresh ones they would raise the process's peak. Larger ones stay for the requests they
    // fit: cut for a small request, a large region is lost to the next large one.
    std::size_t displaced_pages = 0;
    try {
      for (auto at = oldest_class(pages); at != classes_.end() && displaced_pages < pages;
           at = oldest_class(pages)) {
        release_oldest(at, displaced);
        displaced_pages += displaced.back().pages;
      }
    } catch (const std::bad_alloc&) {
      // what was taken is in `displaced`
    }
    return nullptr;
  }

  // The smallest class of at least `pages` pages that holds a region.
  Classes::iterator smallest_class_from(std::size_t pages) {
    auto at = classes_.lower_bound(pages);
    while (at != classes_.end() && at->second.empty()) ++at;
    return at;
  }

  // The class of the oldest region of those below `below` pages. Classes are few, so a scan
  // of their oldest regions finds it.
  Classes::iterator oldest_class(std::size_t below = SIZE_MAX) {
    auto found = classes_.end();
    for (auto at = classes_.begin(); at != classes_.end() && at->first < below; ++at) {
      if (at->second.empty()) continue;
      if (found == classes_.end() || at->second.front().freed < found->second.front().freed) {
        found = at;
      }
    }
    return found;
  }

  Released take_oldest(Classes::iterator at) {
    const Released oldest{at->first, at->second.front()};
    at->second.erase(at->second.begin());
    kept_pages_ -= oldest.pages;
    return oldest;
  }

  // Room first, so a region taken out is never lost to a failed push.
  void release_oldest(Classes::iterator at, std::vector<Released>& released) {
    released.reserve(released.size() + 1);
    released.push_back(take_oldest(at));
  }

  void release_expired(Clock::time_point now, std::vector<Released>& released) {
    for (auto at = oldest_class();
         at != classes_.end() && at->second.front().freed + kKeepFor <= now; at = oldest_class()) {
      release_oldest(at, released);
    }
  }

  void release_all() {
    Classes all;
    {
      std::lock_guard lock(mutex_);
      all = std::move(classes_);
      classes_.clear();
      kept_pages_ = 0;
    }
    unmap_all(all);
  }

  // Without the thread (none could start) regions still go at the next give_back past their
  // time, or past the limit.
  void start_releasing() {
    if (releasing_ || kept_pages_ == 0) return;
    try {
      std::thread([this] { release_while_kept(); }).detach();
      releasing_ = true;
    } catch (const std::system_error&) {
    }
  }

  void release_while_kept() {
    std::unique_lock lock(mutex_);
    for (auto at = oldest_class(); at != classes_.end(); at = oldest_class()) {
      const auto due = at->second.front().freed + kKeepFor;
      if (Clock::now() < due) {
        expiry_.wait_until(lock, due);
        continue;
      }
      const Released oldest = take_oldest(at);
      lock.unlock();
      unmap(oldest.region.begin, oldest.pages);
      lock.lock();
    }
    releasing_ = false;
  }

  std::mutex mutex_;
  std::condition_variable expiry_;  // never notified: the thread only waits for time to pass
  Classes classes_;
  std::size_t kept_pages_ = 0;
  bool releasing_ = false;
};

}  // namespace

TakenPages take_pages(std::size_t pages) {
  return PageCache::instance().take(class_pages(pages));
}

void give_back_pages(void* begin, std::size_t pages) noexcept {
  PageCache::instance().give_back(static_cast<char*>(begin), class_pages(pages));
}

void forget_pages_after(void* begin, std::size_t pages, std::size_t kept) noexcept {
  const std::size_t all = class_pages(pages);
  if (kept >= all) return;
  ::madvise(static_cast<char*>(begin) + kept * kCachePageBytes, (all - kept) * kCachePageBytes,
            MADV_DONTNEED);  // the pages read as zero if touched again
}

std::size_t kept_pages() {
  return PageCache::instance().kept();
}

}  // namespace pelto
