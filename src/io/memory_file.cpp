// memfd files.
#include "io/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace pelto {

namespace {

// Keeps bytes in a memfd that grows by append and can be edited in place through rewrite, which
// maps the file, runs the edit, unmaps and then truncates. size_ is the shared record of the
// length: it is the next write offset, the length mapped and the length unmapped.
std::runtime_error memory_error(const char* what) {
  return std::runtime_error(std::string("Cannot hold the decoded input in memory: ") + what + ": " +
                            std::strerror(errno));
}

}  // namespace

MemoryFile::MemoryFile() : fd_(::memfd_create("pelto-input", MFD_CLOEXEC)) {
  if (fd_ < 0) throw memory_error("memfd_create");
}

MemoryFile::~MemoryFile() {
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
