// The process-wide SIGBUS handler and its lock-free registry of guarded ranges.
#include "io/mapping_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>

namespace pelto {

namespace {

// Readers running at once, each with one mapping; beyond that a reader falls back to reads.
constexpr std::size_t kSlots = 64;

struct Slot {
  std::atomic<bool> taken{false};
  // Written before `begin` and read after it, so a handler that sees a range sees all of it.
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> tripped{false};
  std::atomic<std::uintptr_t> begin{0};  // 0 while the slot holds no range
};

std::array<Slot, kSlots> slots;
struct sigaction previous_action {};
std::uintptr_t page_mask = 0;

// Zero pages over [page of address, end): the pages past the file's new end all fault, and
// one replacement answers them together. mmap is a plain system call, safe in a handler.
bool replace_with_zeros(std::uintptr_t address, std::uintptr_t end) {
  const std::uintptr_t first = address & page_mask;
  void* const where = reinterpret_cast<void*>(first);
  return ::mmap(where, end - first, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
         where;
}

bool answer_guarded_fault(const siginfo_t* info) {
  if (info == nullptr || info->si_code != BUS_ADRERR) return false;
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Slot& slot : slots) {
    const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
    if (begin == 0 || address < begin) continue;
    const std::uintptr_t end = slot.end.load(std::memory_order_relaxed);
    if (address >= end) continue;
    if (!replace_with_zeros(address, end)) return false;
    slot.tripped.store(true, std::memory_order_release);
    return true;
  }
  return false;
}

// What the process would have done without us.
void pass_on(int signal, siginfo_t* info, void* context) {
  if ((previous_action.sa_flags & SA_SIGINFO) != 0) {
    previous_action.sa_sigaction(signal, info, context);
    return;
  }
  const auto handler = previous_action.sa_handler;
  const bool sent = info == nullptr || info->si_code <= 0;  // by kill, raise or sigqueue
  if (handler == SIG_IGN && sent) return;
  if (handler == SIG_DFL || handler == SIG_IGN) {
    // A fault cannot be ignored. With the default action back, a fault repeats when this
    // handler returns, and a sent signal raised again waits until then: either ends the
    // process as it would have ended.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    if (sent) ::raise(signal);
    return;
  }
  handler(signal);
}

void on_bus_error(int signal, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  const bool answered = answer_guarded_fault(info);
  errno = saved_errno;
  if (!answered) pass_on(signal, info, context);
}

bool install_handler() {
  page_mask = ~(static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)) - 1);
  struct sigaction action {};
  action.sa_sigaction = on_bus_error;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
  sigemptyset(&action.sa_mask);
  return ::sigaction(SIGBUS, &action, &previous_action) == 0;
}

// Installed once, on first use; whatever handler was there stays reachable through it.
// A handler installed later in its place (faulthandler.enable() after a read, say) would
// get our faults first, so then no mapping is guarded.
bool handler_in_place() {
  static const bool installed = install_handler();
  if (!installed) return false;
  struct sigaction current {};
  return ::sigaction(SIGBUS, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) != 0 &&
         current.sa_sigaction == on_bus_error;
}

}  // namespace

MappingGuard::MappingGuard(const char* begin, std::size_t length) {
  if (length == 0 || !handler_in_place()) return;
  for (std::size_t i = 0; i < kSlots; ++i) {
    Slot& slot = slots[i];
    bool expected = false;
    if (!slot.taken.compare_exchange_strong(expected, true, std::memory_order_acquire)) continue;
    const auto first = reinterpret_cast<std::uintptr_t>(begin);
    slot.end.store(first + length, std::memory_order_relaxed);
    slot.tripped.store(false, std::memory_order_relaxed);
    slot.begin.store(first, std::memory_order_release);
    slot_ = static_cast<int>(i);
    return;
  }
}

MappingGuard::~MappingGuard() {
  if (slot_ < 0) return;
  Slot& slot = slots[static_cast<std::size_t>(slot_)];
  slot.begin.store(0, std::memory_order_release);
  slot.taken.store(false, std::memory_order_release);
}

bool MappingGuard::tripped() const {
  return slot_ >= 0 &&
         slots[static_cast<std::size_t>(slot_)].tripped.load(std::memory_order_acquire);
}

}  // namespace pelto
