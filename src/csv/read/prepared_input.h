// The bytes a read splits when options rewrite the file's: decoded to UTF-8, with the preamble
// and comment lines left out. They are held in a memory file that every read path (one thread,
// several, byte ranges) opens by its path as it opens a file on disk. A read whose options
// rewrite nothing, or whose file has no line to leave out, reads the file where it is. A pipe
// whose delimiter is to be chosen is held too, since the choice reads its start.
#pragma once

#include <memory>
#include <string>

#include "csv/read_options.h"
#include "io/memory_file.h"

namespace pelto {

class PreparedInput {
 public:
  // Throws std::runtime_error "Cannot open file: <path>" as the reader does, and the decoder's
  // errors for bad input.
  PreparedInput(const std::string& path, const ReadOptions& options);

  // The path to read: the file's own or the memory file's, valid while this object lives.
  const std::string& path() const { return path_; }
  bool rewritten() const { return file_ != nullptr; }

 private:
  std::unique_ptr<MemoryFile> file_;
  std::string path_;
};

}  // namespace pelto
