// Mapping, advice and the checks that a mapped file was not cut short.
#include "io/mapped_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "io/io_errors.h"

namespace pelto {

namespace {

std::size_t page_size() {
  static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

std::uint64_t page_floor(std::uint64_t offset) {
  return offset / page_size() * page_size();
}

bool current_size(int fd, std::size_t& size) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return false;
  size = static_cast<std::size_t>(info.st_size);
  return true;
}

}  // namespace

std::unique_ptr<MappedFile> MappedFile::map(int fd) {
  std::size_t size = 0;
  if (!current_size(fd, size) || size == 0) return nullptr;
  const std::size_t length = (size + page_size() - 1) / page_size() * page_size();
  void* const memory = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) return nullptr;
  auto file = std::make_unique<MappedFile>(fd, static_cast<const char*>(memory), size, length);
  if (!file->guard_->active()) return nullptr;
  ::madvise(memory, length, MADV_SEQUENTIAL);
  return file;
}

MappedFile::MappedFile(int fd, const char* data, std::size_t size, std::size_t length)
    : fd_(fd), data_(data), size_(size), length_(length) {
  guard_.emplace(data, length);
}

MappedFile::~MappedFile() {
  // Unregistered first, so that no later mapping at the same addresses is taken for this one.
  guard_.reset();
  ::munmap(const_cast<char*>(data_), length_);
}

void MappedFile::prepare(std::uint64_t begin, std::uint64_t end) const {
  const std::uint64_t first = page_floor(begin);
  // Advice only: where the file is shorter the populate fails, and the walk's own access
  // meets the guard.
  ::madvise(const_cast<char*>(data_) + first, end - first, MADV_POPULATE_READ);
}

void MappedFile::release(std::uint64_t begin, std::uint64_t end) const {
  const std::uint64_t first = page_floor(begin);
  const std::uint64_t last = page_floor(end);
  if (last > first) ::madvise(const_cast<char*>(data_) + first, last - first, MADV_DONTNEED);
}

bool MappedFile::intact() const {
  std::size_t size = 0;
  return !guard_->tripped() && current_size(fd_, size) && size >= size_;
}

void MappedFile::expect_intact() const {
  if (!intact()) throw std::runtime_error(kFileChanged);
}

}  // namespace pelto
