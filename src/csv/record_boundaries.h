// Where a CSV file can be cut into byte ranges of whole records, so that separate readers each
// take one range: the cuts land only on record starts, never inside a quoted field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "csv/record_walker.h"
#include "io/file_buffer.h"

namespace pelto {

// Record starts near every multiple of `blocksize` past `start`: for each target
// start + k * blocksize (k >= 1) below the file size, the first record start at or after it.
// The result is ascending, without repeats, and every entry lies strictly between `start`
// and the file size. `start` must itself be a record start (the file start, or the end of the
// header record). Throws std::invalid_argument for a zero blocksize and std::runtime_error
// "Cannot open file: <path>" (or "Cannot read file: ...") when the file cannot be read.
// Records end by the module's rule, or by the walker's rules for `records`' dialect.
std::vector<std::uint64_t> record_starts_near(const FileBuffer& file, std::uint64_t start,
                                              std::uint64_t blocksize,
                                              const SpecialBytes& records = SpecialBytes('"'));
std::vector<std::uint64_t> record_starts_near(const std::string& path, std::uint64_t start,
                                              std::uint64_t blocksize,
                                              const SpecialBytes& records = SpecialBytes('"'));

// The first line start at or after each such target, without knowing whether the line feed
// before it lies in a quoted field: a guess that reads only a little at each target. A range
// cut at a quoted line feed ends inside quotes, which its own record count reports, so a wrong
// guess fails a read and never changes its result. Same order and errors as above. Outside the
// module's dialect a line also ends at a lone carriage return.
std::vector<std::uint64_t> line_starts_near(const FileBuffer& file, std::uint64_t start,
                                            std::uint64_t blocksize,
                                            Dialect dialect = Dialect::MODULE);

}  // namespace pelto
