// A large byte buffer in front of a file descriptor: fields are formatted straight into it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "io/output_compression.h"

namespace pelto {

class OutputBuffer {
 public:
  // `label` names the destination in error messages; the descriptor is not owned. With a
  // compressor, what the file receives is the compressed text.
  OutputBuffer(int fd, std::string label, std::unique_ptr<Compressor> compressor = nullptr);
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // At least `bytes` writable bytes at the returned position; finish with `advance_to`.
  char* reserve(std::size_t bytes) {
    if (capacity_ - used_ < bytes) make_room(bytes);
    return data_.get() + used_;
  }
  void advance_to(const char* end) { used_ = static_cast<std::size_t>(end - data_.get()); }

  void put(char byte) {
    if (used_ == capacity_) flush();
    data_[used_++] = byte;
  }
  void append(std::string_view bytes);

  // Writes out everything buffered; throws std::system_error on a failed write.
  void flush();
  // Writes out everything and ends the compressed stream; the last call.
  void finish();

 private:
  void make_room(std::size_t bytes);
  void write_all(std::string_view bytes);

  int fd_;
  std::string label_;
  std::unique_ptr<char[]> data_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  std::unique_ptr<Compressor> compressor_;
};

}  // namespace pelto
