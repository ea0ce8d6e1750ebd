// A file that appears under its name complete or not at all.
#pragma once

#include <string>

namespace pelto {

// Bytes go to a temporary file in the target's directory, which replaces the target only in
// `commit`; until then an existing target is untouched, and a destroyed uncommitted file leaves
// nothing behind. A target that exists and is no regular file (a device such as /dev/stdout,
// a FIFO) is written directly: renaming over it would replace the device node.
class OutputFile {
 public:
  // Throws std::system_error "Cannot write file: <path>: <reason>".
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Closes the file and moves it into place; throws std::system_error on failure, after which
  // the temporary file is gone and the target unchanged.
  void commit();

 private:
  void open_temporary(const std::string& target);

  std::string path_;       // as the caller named it, for messages
  std::string temporary_;  // empty when writing directly
  std::string target_;     // the name the temporary file is renamed to
  int fd_ = -1;
};

}  // namespace pelto
