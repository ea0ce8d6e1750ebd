// A regular file's data records read in runs of whole records, so the file is never held in
// memory at once: a first pass counts the records and notes where runs may be cut; each later
// pass goes over the runs again. The runs are read in place through a mapping of the file
// where it can be mapped, and through one small reused buffer otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "csv/csv_errors.h"
#include "csv/read/data_region.h"
#include "csv/record_count.h"
#include "io/file_buffer.h"
#include "io/mapped_file.h"

namespace pelto {

class FileChunks {
 public:
  // The data from byte `start` of `file` (which must be rereadable) to its end, or to byte
  // `end` (a record start) for one part of a file.
  static constexpr std::uint64_t kFileEnd = std::numeric_limits<std::uint64_t>::max();
  // Records end by the module's rule, or by the walker's rules for `records`' dialect.
  FileChunks(const FileBuffer& file, std::uint64_t start, std::uint64_t end = kFileEnd,
             const SpecialBytes& records = SpecialBytes('"'))
      : file_(file), start_(start), end_(end), records_(records) {}

  // Has count_records() check that the bytes from `offset` (at most the start) to the end are
  // UTF-8, each run while it is in the cache: it then throws CsvInputError with the offset and
  // column of the first invalid byte (invalid_utf8_message).
  void check_utf8_from(std::uint64_t offset) { utf8_from_ = offset; }

  // The number of non-blank records; notes the cuts. Throws CsvInputError "Unterminated quoted
  // CSV record" (with the file offset of the open section) when the file ends inside one, and
  // kFileChanged when the mapped file was cut short while it was counted.
  std::uint64_t count_records();

  // Calls on_region for each run, in order. Throws std::runtime_error kFileChanged when a run
  // can no longer be read in full; an error thrown while the file was being cut short becomes
  // kFileChanged too, as the bytes it saw were not the file's.
  void walk(const SpecialBytes& special,
            const std::function<void(const DataRegion&)>& on_region) const;

 private:
  void note_cut(const RecordCounter& counter);
  CsvInputError invalid_utf8_at(std::uint64_t offset, unsigned char byte) const;
  std::uint64_t count_read_records();
  std::uint64_t count_mapped_records();
  void walk_read(const SpecialBytes& special,
                 const std::function<void(const DataRegion&)>& on_region) const;
  void walk_mapped(const SpecialBytes& special,
                   const std::function<void(const DataRegion&)>& on_region) const;

  const FileBuffer& file_;
  std::uint64_t start_;
  std::uint64_t end_;
  SpecialBytes records_;
  std::optional<std::uint64_t> utf8_from_;
  std::unique_ptr<MappedFile> mapping_;  // null: runs are read through a buffer
  std::vector<std::uint64_t> cuts_;      // file offsets where runs end, the last at the file end
};

}  // namespace pelto
