// A file that lives in memory only (memfd), with a path that opens it like any regular file:
// text rewritten before a read (decoded, lines left out) is read by every read path unchanged,
// on any number of threads, through the same mappings and byte ranges as a file on disk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <thread>

namespace pelto {

class MemoryFile {
 public:
  // Throws std::runtime_error when the system gives no such file.
  MemoryFile();
  // A large file is closed on another core where there is one (see kClosedAsideBytes).
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Appends bytes. Throws std::runtime_error when memory runs out.
  void append(std::string_view bytes);
  std::size_t size() const { return size_; }

  // Calls edit(data, size) with the whole file mapped for writing, then cuts the file to the
  // size edit returns (which must not be larger).
  template <class Edit>
  void rewrite(Edit&& edit) {
    char* const data = map_for_writing();
    std::size_t kept = 0;
    try {
      kept = edit(data, size_);
    } catch (...) {
      unmap(data);
      throw;
    }
    unmap(data);
    truncate(kept);
  }

  // Grows the file by `capacity` bytes, calls fill(data, capacity) with them mapped for
  // writing, and keeps as many of them as fill returns (at most `capacity`). Where there is a
  // core to spare, the pages are made ready ahead of fill's writing on another thread.
  template <class Fill>
  void fill_end(std::size_t capacity, Fill&& fill) {
    const std::size_t before = size_;
    truncate(before + capacity);
    char* const data = map_for_writing();
    std::size_t written = 0;
    try {
      const std::jthread ahead = pages_ahead(data + before, capacity);
      written = fill(data + before, capacity);
    } catch (...) {
      unmap(data);
      truncate(before);
      throw;
    }
    unmap(data);
    truncate(before + written);
  }

  // A path that opens this file while the object lives.
  std::string path() const;

 private:
  char* map_for_writing();
  // A thread that populates the pages of [begin, begin + bytes) in order until it is stopped
  // (its destructor stops and joins it); none for a small range or a process on one core.
  static std::jthread pages_ahead(char* begin, std::size_t bytes);
  void unmap(char* data);
  void truncate(std::size_t size);

  int fd_ = -1;
  std::size_t size_ = 0;
};

}  // namespace pelto
