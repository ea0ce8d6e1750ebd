// Shared pieces of the fuzz targets: exact cell comparison, failing loudly, in-memory files.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include "core/cell_value.h"

namespace pelto::fuzz {

// Turns a disagreement into an abort that a fuzzer records, and supplies the exact comparison and
// the file input that such a test needs. A false condition passes from check to fail, which prints
// one line to stderr and ends the process. The in-memory file uses check for its own system calls
// too, so a failed setup also aborts instead of throwing an error that a target might catch.
[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "MISMATCH: %.*s %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void check(bool holds, std::string_view what, std::string_view detail = {}) {
  if (!holds) fail(what, detail);
}

// Comparing these bits keeps 0.0 apart from -0.0 and lets a NaN match an identical NaN, which ==
// would not do.
inline std::uint64_t bits_of(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Same alternative and same value; doubles compare bit for bit.
inline bool same_cell(const CellValue& a, const CellValue& b) {
  if (a.index() != b.index()) return false;
  if (const auto* x = std::get_if<double>(&a)) return bits_of(*x) == bits_of(std::get<double>(b));
  return a == b;
}

inline std::string describe(const CellValue& value) {
  if (const auto* x = std::get_if<double>(&value)) {
    char text[64];
    // Hexadecimal output is exact, 0.5 being 0x1p-1, so two doubles differing in the last bit
    // print differently.
    std::snprintf(text, sizeof text, "%a", *x);
    return text;
  }
  return std::to_string(value.index()) + ":" + value_text(value);
}

// A file that lives in memory only, reachable by a path under /proc/self/fd.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes) : fd_(memfd_create("fuzz-input", MFD_CLOEXEC)) {
    check(fd_ >= 0, "memfd_create failed");
    std::size_t written = 0;
    while (written < bytes.size()) {
      // write may take fewer bytes than asked, so the loop goes on from where it stopped.
      const ssize_t count = ::write(fd_, bytes.data() + written, bytes.size() - written);
      check(count > 0, "write to memfd failed");
      written += static_cast<std::size_t>(count);
    }
  }
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Valid only while this object lives and within this process. Opening it gives a new file offset
  // at zero, wherever the writes above ended.
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

}  // namespace pelto::fuzz
