// The CSV reader: a fixed copy of the options, the typing rules, reading and schema scans.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/cell_value.h"
#include "core/dtype.h"
#include "core/frame.h"
#include "csv/csv_config.h"

namespace pelto {

class CsvReader {
 public:
  explicit CsvReader(CsvConfig config) : config_(std::move(config)) {}

  // The fields of one record, split with the reader's delimiter; never empty.
  std::vector<std::string> parse_line(const std::string& record) const;

  static DType infer_type(const std::string& text);
  static DType promote_type(DType a, DType b);
  static CellValue parse_value(const std::string& text, DType type);

  // The whole file (or its first `nrows` data rows) as a typed frame.
  Frame read(const std::string& path) const;

  // Column names and type names from the header and at most 100 sampled records.
  std::vector<std::pair<std::string, std::string>> scan_schema(const std::string& path) const;

 private:
  CsvConfig config_;  // never changed after construction: every call behaves the same
};

}  // namespace pelto
