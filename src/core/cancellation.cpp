// The cancellation flag and the count of calls that may see it.
#include "core/cancellation.h"

#include <mutex>

namespace pelto {

namespace {

std::mutex calls_lock;
int running_calls = 0;

}  // namespace

void request_cancellation() {
  detail::cancellation_requested.store(true, std::memory_order_relaxed);
}

CancellableCall::CancellableCall() {
  const std::lock_guard lock(calls_lock);
  ++running_calls;
}

CancellableCall::~CancellableCall() {
  const std::lock_guard lock(calls_lock);
  if (--running_calls == 0) detail::cancellation_requested.store(false, std::memory_order_relaxed);
}

}  // namespace pelto
