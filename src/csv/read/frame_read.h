// The reader's whole-file read and schema scan with ReadRules: CsvReader's members are these
// with the plain rules; the pelto package passes its own.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/frame.h"
#include "csv/csv_config.h"
#include "csv/read/read_rules.h"
#include "csv/read/table_passes.h"
#include "table/table_data.h"

namespace pelto {

// CsvReader(config).read(path), with null markers, header naming and dialect from `rules`.
// With `wide`, the records of more fields than the read has columns are noted in it.
Frame read_frame(const std::string& path, const CsvConfig& config, const ReadRules& rules,
                 WideRecords* wide = nullptr);
// read_frame's read into the package's table: the same names, types, values, nulls and errors,
// text in blocks of each column's own.
TableData read_table(const std::string& path, const CsvConfig& config, const ReadRules& rules,
                     WideRecords* wide = nullptr);

// CsvReader(config).scan_schema(path), with `rules`. With `honour_has_header` and has_header
// not set, the first record is data and the names are col_0, col_1... as a read gives them.
// With `wide`, the sampled records wider than the names are noted in it as read_frame notes
// them; the scan stops at the first with RaggedRows::ERROR.
std::vector<std::pair<std::string, std::string>> scan_columns(const std::string& path,
                                                              const CsvConfig& config,
                                                              const ReadRules& rules,
                                                              bool honour_has_header,
                                                              WideRecords* wide);

}  // namespace pelto
