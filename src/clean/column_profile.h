// profile_columns: what a user looks at first on a new file, one summary per column.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/frame.h"
#include "table/table_data.h"

namespace pelto {

// For text columns: how many cells each value operation would accept.
struct TextShares {
  std::uint64_t numbers = 0;  // parse_numbers with "," and "."
  std::uint64_t dates = 0;    // parse_dates as ISO 8601
  std::uint64_t casts = 0;    // cast_strict to int64, float64 or bool, whichever takes most
  // Texts that look like null markers (NA, N/A, null, -, ...), exact text to count, in the
  // order first seen.
  std::vector<std::pair<std::string, std::uint64_t>> markers;
};

struct ColumnProfile {
  std::string name;
  DType type;
  std::uint64_t nulls = 0;
  std::uint64_t distinct = 0;  // distinct non-null values, by the row identity of duplicates
  CellValue min;               // the null where the column has no value (NaN is no minimum)
  CellValue max;
  CellValue top;  // the most frequent value; of equally frequent ones, the first seen
  std::uint64_t top_count = 0;
  std::optional<TextShares> text;
};

std::vector<ColumnProfile> profile_columns(const Frame& frame);
// The same summaries of the package's table; a date or timestamp column is profiled as its
// int64 storage, as its frame's column is.
std::vector<ColumnProfile> profile_columns(const TableData& table);

}  // namespace pelto
