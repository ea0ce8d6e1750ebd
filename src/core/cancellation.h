// A call's request to stop, which the long native loops run for that call poll between blocks
// of work (never per cell), so that a caller waiting on them, such as Python on Ctrl-C, can stop
// them. A loop sees only the request of the call it runs for: the thread's current StopScope,
// which threads started for the call take over (carrying_stop). Loops outside any scope, such as
// every call of the module, are never stopped. A stopped loop throws Cancelled, which unwinds
// like any error: no partial result, no file left behind.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <utility>

namespace pelto {

// Loops over rows poll once per this many: a few microseconds of work, far below the quarter
// second a user waits, and no cost worth measuring.
inline constexpr std::uint64_t kRowsBetweenChecks = 4096;

class Cancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "the work was cancelled"; }
};

// One call's request to stop; it outlives every thread working for the call.
class StopRequest {
 public:
  void request() noexcept { requested_.store(true, std::memory_order_relaxed); }
  bool requested() const noexcept { return requested_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> requested_{false};
};

namespace detail {
inline thread_local const StopRequest* current_stop = nullptr;
}  // namespace detail

// Makes `stop` (or none) the request that loops on this thread poll, for the scope's life.
class StopScope {
 public:
  explicit StopScope(const StopRequest* stop) noexcept : outer_(detail::current_stop) {
    detail::current_stop = stop;
  }
  ~StopScope() { detail::current_stop = outer_; }
  StopScope(const StopScope&) = delete;
  StopScope& operator=(const StopScope&) = delete;

 private:
  const StopRequest* outer_;
};

// work(arguments...) for a thread started on the calling thread's behalf: it runs under the
// caller's request, so the caller's stop reaches it.
template <class Work, class... Arguments>
auto carrying_stop(Work work, Arguments... arguments) {
  return [stop = detail::current_stop, work = std::move(work),
          ... arguments = std::move(arguments)]() mutable {
    const StopScope scope(stop);
    return work(arguments...);
  };
}

inline void throw_if_cancelled() {
  const StopRequest* const stop = detail::current_stop;
  if (stop != nullptr && stop->requested()) [[unlikely]]
    throw Cancelled();
}

// Calls work(begin, end) over the rows [0, count) in blocks of `block`, checking before each:
// the loop a block runs stays as tight as it was.
template <class Work>
void for_each_block(std::uint64_t count, const Work& work,
                    std::uint64_t block = kRowsBetweenChecks) {
  for (std::uint64_t begin = 0; begin < count; begin += block) {
    throw_if_cancelled();
    work(begin, std::min(count, begin + block));
  }
}

// For work whose steps are not rows, such as a sort's comparisons: call it once per step, and
// it checks once per kRowsBetweenChecks steps.
class PeriodicCheck {
 public:
  void operator()() {
    if (++steps_ % kRowsBetweenChecks == 0) throw_if_cancelled();
  }

 private:
  std::uint64_t steps_ = 0;
};

}  // namespace pelto
