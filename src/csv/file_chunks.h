// A regular file's data records read in runs of whole records through one small buffer, so
// the file is never held in memory at once: a first pass counts the records and notes where
// runs may be cut; each later pass reads the runs again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "csv/file_buffer.h"
#include "csv/table_passes.h"

namespace pelto {

class FileChunks {
 public:
  // The data from byte `start` of `file` (which must be rereadable) to its end.
  FileChunks(const FileBuffer& file, std::uint64_t start) : file_(file), start_(start) {}

  // The number of non-blank records; notes the cuts. Throws "Unterminated quoted CSV record"
  // when the file ends inside a quoted section.
  std::uint64_t count_records();

  // Calls on_region for each run, in order, over a buffer that is reused. Throws
  // std::runtime_error kFileChanged when a run can no longer be read in full.
  void walk(const SpecialBytes& special,
            const std::function<void(const DataRegion&)>& on_region) const;

 private:
  const FileBuffer& file_;
  std::uint64_t start_;
  std::vector<std::uint64_t> cuts_;  // file offsets where runs end, the last at the file end
};

}  // namespace pelto
