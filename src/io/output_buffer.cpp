// Buffered writes with every failure reported, short writes and interrupts retried.
#include "io/output_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/io_errors.h"

namespace pelto {

namespace {
// Large enough that a write call costs little per byte, small enough to stay in cache.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
}  // namespace

OutputBuffer::OutputBuffer(int fd, std::string label, std::unique_ptr<Compressor> compressor)
    : fd_(fd),
      label_(std::move(label)),
      data_(std::make_unique_for_overwrite<char[]>(kBufferBytes)),
      capacity_(kBufferBytes),
      compressor_(std::move(compressor)) {}

void OutputBuffer::append(std::string_view bytes) {
  char* out = reserve(bytes.size());
  std::memcpy(out, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void OutputBuffer::flush() {
  const std::string_view buffered(data_.get(), used_);
  if (compressor_) {
    compressor_->compress(buffered, [this](std::string_view bytes) { write_all(bytes); });
  } else {
    write_all(buffered);
  }
  used_ = 0;
}

void OutputBuffer::finish() {
  flush();
  if (compressor_) compressor_->finish([this](std::string_view bytes) { write_all(bytes); });
}

void OutputBuffer::write_all(std::string_view bytes) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd_, next, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw_write_error(errno, label_);
    }
    next += written;
    left -= static_cast<std::size_t>(written);
  }
}

void OutputBuffer::make_room(std::size_t bytes) {
  flush();
  if (bytes <= capacity_) return;
  // Only a single field larger than the buffer gets here; it is formatted whole.
  data_ = std::make_unique_for_overwrite<char[]>(bytes);
  capacity_ = bytes;
}

}  // namespace pelto
