// A whole CSV file read in parts on several threads, for callers that want more than one core
// on one file: the data records are cut into byte ranges at record starts, every range is
// typed, the types are folded as one read folds them across rows, each range is read with the
// folded types on a thread of its own, and the pieces are joined.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/frame.h"
#include "csv/csv_config.h"
#include "csv/read/read_rules.h"
#include "csv/read/table_passes.h"
#include "table/table_data.h"

namespace pelto {

// The frame CsvReader(config).read(path) gives: the same names, types, values and nulls. The
// file is cut into about `parts` ranges read by up to `threads` threads (the calling thread
// among them). Where that cannot give the same frame (fewer than two parts, nrows, a file that
// is not a regular file or that changed meanwhile) and whenever a part fails, the file is read
// once more the plain way, so results and errors are exactly the reader's.
// With `rules`, the frame read_frame(path, config, rules) gives; with `wide`, the records of
// more fields than columns, as read_frame notes them.
Frame read_in_parts(const std::string& path, const CsvConfig& config, std::size_t parts,
                    std::size_t threads, const ReadRules& rules = {}, WideRecords* wide = nullptr);

// The parted read alone, without the plain read to fall back on: nothing where only a plain
// read gives the reader's frame (fewer than two ranges, no header record, a usecols name
// without a column, no columns); a part that fails throws its own error.
std::optional<Frame> try_read_in_parts(const std::string& path, const CsvConfig& config,
                                       std::size_t parts, std::size_t threads,
                                       const ReadRules& rules = {}, WideRecords* wide = nullptr);

// read_in_parts and try_read_in_parts into the package's table: the same names, types,
// values, nulls and errors, text in blocks each range writes for itself, joined by their views.
TableData read_table_in_parts(const std::string& path, const CsvConfig& config, std::size_t parts,
                              std::size_t threads, const ReadRules& rules = {},
                              WideRecords* wide = nullptr);
std::optional<TableData> try_read_table_in_parts(const std::string& path, const CsvConfig& config,
                                                 std::size_t parts, std::size_t threads,
                                                 const ReadRules& rules = {},
                                                 WideRecords* wide = nullptr);

}  // namespace pelto
