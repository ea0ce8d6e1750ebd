// memfd files.
#include "io/memory_file.h"

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace pelto {

namespace {

// Keeps bytes in a memfd that grows by append and can be edited in place through rewrite, which
// maps the file, runs the edit, unmaps and then truncates. size_ is the shared record of the
// length: it is the next write offset, the length mapped and the length unmapped.
std::runtime_error memory_error(const char* what) {
  return std::runtime_error(std::string("Cannot hold the decoded input in memory: ") + what + ": " +
                            std::strerror(errno));
}

// A write to a page of the file that is not there yet stops the writer while the system makes
// it: for inflated text that was two thirds again of the inflating itself. Populated in pieces
// of this size on another core, ahead of the writer, the pages are there when it comes.
constexpr std::size_t kPagesAheadPiece = std::size_t{4} << 20;

// Closing a memory file gives its pages back to the system, about 13 ms for 100 MB: time the
// read that held it would otherwise spend, after its result is made, before its caller has it.
// A file this large is closed on another core where there is one.
constexpr std::size_t kClosedAsideBytes = std::size_t{32} << 20;

bool has_spare_core() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  return ::sched_getaffinity(0, sizeof(cores), &cores) == 0 && CPU_COUNT(&cores) > 1;
}

}  // namespace

std::jthread MemoryFile::pages_ahead(char* begin, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  if (bytes < 2 * kPagesAheadPiece || !has_spare_core()) return {};
  // Whole pages only: the first one may hold text written before.
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
  const auto stop = (reinterpret_cast<std::uintptr_t>(begin) + bytes) / page * page;
  return std::jthread([start, stop](const std::stop_token& stopped) {
    for (std::uintptr_t at = start; at < stop && !stopped.stop_requested();
         at += kPagesAheadPiece) {
      // Advice only: a page it leaves out is made when it is written.
      ::madvise(reinterpret_cast<void*>(at), std::min(kPagesAheadPiece, stop - at),
                MADV_POPULATE_WRITE);
    }
  });
#else
  (void)begin;
  (void)bytes;
  return {};
#endif
}

MemoryFile::MemoryFile() : fd_(::memfd_create("pelto-input", MFD_CLOEXEC)) {
  if (fd_ < 0) throw memory_error("memfd_create");
}

MemoryFile::~MemoryFile() {
  if (size_ >= kClosedAsideBytes && has_spare_core()) {
    try {
      std::thread([fd = fd_] { ::close(fd); }).detach();  // it touches nothing else
      return;
    } catch (const std::system_error&) {
      // No thread to spare: closed here.
    }
  }
  ::close(fd_);
}

void MemoryFile::append(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(size_));
    if (written < 0) {
      if (errno == EINTR) continue;
      throw memory_error("write");
    }
    size_ += static_cast<std::size_t>(written);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string MemoryFile::path() const {
  return "/proc/self/fd/" + std::to_string(fd_);
}

char* MemoryFile::map_for_writing() {
  // mmap rejects a length of 0, so an empty file gives the edit a null pointer and size 0.
  if (size_ == 0) return nullptr;
  void* const data = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (data == MAP_FAILED) throw memory_error("mmap");
  return static_cast<char*>(data);
}

void MemoryFile::unmap(char* data) {
  // size_ must still be the mapped length here, so unmapping comes before truncate.
  if (data != nullptr) ::munmap(data, size_);
}

void MemoryFile::truncate(std::size_t size) {
  if (size == size_) return;
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) throw memory_error("ftruncate");
  size_ = size;
}

}  // namespace pelto
