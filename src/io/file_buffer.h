// The bytes of one input file, read into one growing buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "io/mapped_file.h"

namespace pelto {

// Regular files and anything else that can be read (FIFOs, /dev/stdin, process
// substitution) go through the same block reads: the size that stat reports is only a hint.
// The buffer is an anonymous mapping grown with mremap, so growing never copies the bytes
// already read and never holds two copies of them at once.
class FileBuffer {
 public:
  // Throws std::runtime_error "Cannot open file: <path>" when the path cannot be opened for
  // reading or names a directory (which would otherwise read as an empty file).
  explicit FileBuffer(const std::string& path);
  ~FileBuffer();
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;

  const std::string& path() const { return path_; }
  // Everything read so far.
  std::string_view bytes() const { return {data_, size_}; }
  bool at_end() const { return at_end_; }

  // Reads one more block (growing block sizes); returns false once the input is exhausted.
  // A failing read throws std::runtime_error "Cannot read file: <path>: <reason>" instead of
  // passing for the end of the input.
  bool read_more();
  void read_all();

  // Whether the input is a regular file of known size, which can be read again at any offset.
  bool rereadable() const { return size_hint_ > 0; }

  // Reads the file's bytes from `offset` into out[0, size) without touching the buffer; fewer
  // only at the end of the file. Throws like read_more on a failing read.
  std::size_t read_at(std::uint64_t offset, char* out, std::size_t size) const;

  // The file mapped as it is now, for reading in place; nullptr where read_at must serve.
  std::unique_ptr<MappedFile> map() const { return MappedFile::map(fd_); }

  // Returns the memory of the whole pages before `offset` to the system; those bytes read as
  // zeros afterwards. For callers that walk the buffer once, front to back.
  void release_before(std::size_t offset);

 private:
  void reserve(std::size_t capacity);
  // One read(2) into the free space; returns the byte count (0 at the end of the input).
  std::size_t read_into_free_space();

  std::string path_;
  int fd_ = -1;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t released_ = 0;
  std::size_t size_hint_ = 0;
  std::size_t next_block_;
  bool at_end_ = false;
};

}  // namespace pelto
