// A regular file's bytes read in place through a read-only mapping: no copy into a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "io/mapping_guard.h"

namespace pelto {

class MappedFile {
 public:
  // The file open as `fd` (which must stay open), mapped at its current size; nullptr when it
  // is empty or cannot be mapped and guarded, for the caller to read it instead.
  static std::unique_ptr<MappedFile> map(int fd);

  MappedFile(int fd, const char* data, std::size_t size, std::size_t length);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Every byte of the file as it was mapped. Bytes the file lost since then read as zeros.
  std::string_view bytes() const { return {data_, size_}; }

  // Faults [begin, end) in ahead of a walk over it.
  void prepare(std::uint64_t begin, std::uint64_t end) const;
  // Hands the pages before `end` from the page that holds `begin` back; they are read again
  // from the file if touched later. Keeps the resident size to what a walk still needs.
  void release(std::uint64_t begin, std::uint64_t end) const;

  // Whether every byte read so far was the file's: false once the file became shorter than
  // the mapping (pages cut away read as zeros, the tail of a cut page too).
  bool intact() const;
  // Throws std::runtime_error kFileChanged unless intact().
  void expect_intact() const;
  // Calls `read` and then expects the file intact; an error `read` throws while the file was
  // cut short becomes kFileChanged too, as the bytes it saw were not the file's.
  template <class Read>
  void read_checked(Read&& read) const {
    try {
      read();
    } catch (...) {
      expect_intact();
      throw;
    }
    expect_intact();
  }

 private:
  int fd_;
  const char* data_;
  std::size_t size_;
  std::size_t length_;                 // whole pages
  std::optional<MappingGuard> guard_;  // leaves the registry before the mapping goes
};

}  // namespace pelto
