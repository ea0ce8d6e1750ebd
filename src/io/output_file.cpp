// Temporary file beside the target, renamed over it once complete.
#include "io/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "io/io_errors.h"

namespace pelto {

namespace {

constexpr int kNewFileMode = 0666;  // narrowed by the process umask, as for any new file
constexpr int kNameAttempts = 100;
// Room in a file name (255 bytes) for the dot and the suffix after a long target name.
constexpr std::size_t kTemporaryBaseBytes = 200;

// Symbolic links are followed, so the file they point to is replaced, not the link.
std::string resolved_target(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

std::string temporary_name(const std::string& target, int attempt) {
  static std::atomic<unsigned> counter{0};
  const auto slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = (slash == std::string::npos ? target : target.substr(slash + 1))
                               .substr(0, kTemporaryBaseBytes);
  return directory + "." + base + ".tmp-" + std::to_string(::getpid()) + "-" +
         std::to_string(counter++) + "-" + std::to_string(attempt);
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path) {
  // A NUL byte would silently name a different, shorter path.
  if (path.empty() || path.find('\0') != std::string::npos) throw_write_error(ENOENT, path);
  target_ = resolved_target(path);
  struct stat info {};
  const bool exists = ::stat(target_.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) throw_write_error(EISDIR, path);
  if (exists && !S_ISREG(info.st_mode)) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) throw_write_error(errno, path);
    return;
  }
  open_temporary(target_);
  // A replaced file keeps its permission bits.
  if (exists && ::fchmod(fd_, info.st_mode & 07777) != 0) {
    const int error = errno;
    ::close(fd_);
    ::unlink(temporary_.c_str());
    throw_write_error(error, path);
  }
}

void OutputFile::open_temporary(const std::string& target) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary_ = temporary_name(target, attempt);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (fd_ >= 0) return;
    if (errno != EEXIST) break;
  }
  const int error = errno;
  temporary_.clear();
  throw_write_error(error, path_);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void OutputFile::commit() {
  // Some file systems report a full disk only when the file is closed.
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) throw_write_error(errno, path_);
  if (temporary_.empty()) return;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) throw_write_error(errno, path_);
  temporary_.clear();
}

}  // namespace pelto
