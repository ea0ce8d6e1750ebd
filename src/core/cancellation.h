// One flag that long native loops poll between blocks of work (never per cell), so that a
// caller waiting on them, such as Python on Ctrl-C, can stop them. A stopped loop throws
// Cancelled, which unwinds like any error: no partial result, no file left behind.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>

namespace pelto {

// Loops over rows poll once per this many: a few microseconds of work, far below the quarter
// second a user waits, and no cost worth measuring.
inline constexpr std::uint64_t kRowsBetweenChecks = 4096;

class Cancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "the work was cancelled"; }
};

namespace detail {
inline std::atomic<bool> cancellation_requested{false};
}  // namespace detail

inline void throw_if_cancelled() {
  if (detail::cancellation_requested.load(std::memory_order_relaxed)) [[unlikely]]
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

// Asks every running CancellableCall to stop.
void request_cancellation();

// Marks a call that may be cancelled; the request is forgotten once the last one has ended, so
// the next call starts afresh.
class CancellableCall {
 public:
  CancellableCall();
  ~CancellableCall();
  CancellableCall(const CancellableCall&) = delete;
  CancellableCall& operator=(const CancellableCall&) = delete;
};

}  // namespace pelto
