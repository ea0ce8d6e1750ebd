// Block reads of a file into an anonymous mapping.
#include "io/file_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "io/io_errors.h"

namespace pelto {

namespace {

// Collects an input's bytes in one contiguous buffer, block by block through read_more or to the
// end through read_all. Both make room with reserve and append at size_, and a read of 0 bytes
// sets at_end_ for good. Growing may move the mapping, so a view from bytes() must be fetched
// again after either call. read_at goes by offset and leaves both the buffer and the reading
// position alone.
constexpr std::size_t kFirstBlock = std::size_t{64} << 10;
constexpr std::size_t kLargestBlock = std::size_t{16} << 20;

std::size_t page_size() {
  static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

std::size_t round_up_to_page(std::size_t bytes) {
  const std::size_t page = page_size();
  // With 4096-byte pages, 5000 gives 9095 / 4096 = 2 pages, so 8192, while 4096 stays 4096.
  return (bytes + page - 1) / page * page;
}

}  // namespace

FileBuffer::FileBuffer(const std::string& path) : path_(path), next_block_(kFirstBlock) {
  // A path with a NUL byte would silently name a different (shorter) path.
  if (path.find('\0') != std::string::npos) throw std::runtime_error(kCannotOpenFile + path);
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error(kCannotOpenFile + path);
  struct stat info {};
  // The destructor does not run when the constructor throws, so the descriptor is closed here.
  if (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd_);
    throw std::runtime_error(kCannotOpenFile + path);
  }
  // A regular file that reports size 0, as many under /proc do, gets no hint and so is not
  // rereadable.
  if (S_ISREG(info.st_mode) && info.st_size > 0)
    size_hint_ = static_cast<std::size_t>(info.st_size);
}

FileBuffer::~FileBuffer() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
  ::close(fd_);
}

void FileBuffer::reserve(std::size_t capacity) {
  capacity = round_up_to_page(capacity);
  if (capacity <= capacity_) return;
  void* memory = data_ == nullptr ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                  : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
  // A failed mremap leaves the old mapping in place, so data_ and capacity_ change only after
  // success.
  if (memory == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<char*>(memory);
  capacity_ = capacity;
}

std::size_t FileBuffer::read_into_free_space() {
  for (;;) {
    // Callers must leave free space: asking for 0 bytes would return 0 and pass for the end of the
    // input.
    const ssize_t count = ::read(fd_, data_ + size_, capacity_ - size_);
    if (count >= 0) {
      size_ += static_cast<std::size_t>(count);
      return static_cast<std::size_t>(count);
    }
    if (errno != EINTR) {
      throw std::runtime_error(kCannotReadFile + path_ + ": " + std::strerror(errno));
    }
  }
}

std::size_t FileBuffer::read_at(std::uint64_t offset, char* out, std::size_t size) const {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t count = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
    if (count > 0) {
      done += static_cast<std::size_t>(count);
    } else if (count == 0) {
      break;
    } else if (errno != EINTR) {
      throw std::runtime_error(kCannotReadFile + path_ + ": " + std::strerror(errno));
    }
  }
  return done;
}

bool FileBuffer::read_more() {
  if (at_end_) return false;
  reserve(size_ + next_block_);
  // Blocks double from 64 KiB and reach 16 MiB at the ninth call.
  next_block_ = std::min(next_block_ * 2, kLargestBlock);
  // Short reads are normal for pipes; only a read of 0 bytes marks the end.
  if (read_into_free_space() == 0) at_end_ = true;
  return !at_end_;
}

void FileBuffer::read_all() {
  // One page beyond the expected size leaves room for the read that sees the end.
  if (size_ < size_hint_) reserve(size_hint_ + page_size());
  while (!at_end_) {
    if (size_ == capacity_) reserve(capacity_ + std::max(capacity_ / 2, kLargestBlock));
    if (read_into_free_space() == 0) at_end_ = true;
  }
}

void FileBuffer::release_before(std::size_t offset) {
  const std::size_t page = page_size();
  // Rounding down keeps the page that holds `offset`: with 4096-byte pages, 10000 gives 8192.
  const std::size_t end = std::min(offset, size_) / page * page;
  if (end <= released_) return;
  ::madvise(data_ + released_, end - released_, MADV_DONTNEED);
  released_ = end;
}

}  // namespace pelto
