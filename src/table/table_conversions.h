// The value conversions of a TableData: strict casts, number and date parsing, and dates
// and timestamps as text. Each reads text through the module's kernels over TextCells, so
// results, errors and failure counts are those of the Frame operations of the same name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clean/number_text.h"
#include "clean/strict_cast.h"
#include "table/table_data.h"

namespace pelto {

// The new table and, per converted column in the order asked for, the cells that became
// nulls because they did not convert.
struct TableConversion {
  TableData table;
  std::vector<std::pair<std::string, std::uint64_t>> failures;
};

// As the module's cast_strict. A date or timestamp column casts to "string" as ISO 8601
// text, to "int64" or "float64" from its stored days or microseconds; to "bool" it is
// std::invalid_argument "cannot cast date to bool (column 'd')".
TableConversion cast_strict(const TableData& table, const CastMapping& mapping, bool errors_null);

// As the module's parse_numbers; a column that is not text names its own type.
TableConversion parse_numbers(const TableData& table, const std::vector<std::string>& columns,
                              const NumberFormat& format, bool errors_null);

// As the module's parse_dates; each parsed column gets the date or timestamp type it read.
TableConversion parse_dates(const TableData& table, const std::vector<std::string>& columns,
                            const std::optional<std::vector<std::string>>& formats,
                            bool errors_null,
                            std::optional<std::int64_t> assume_offset_minutes = std::nullopt);

// The columns whose position has a kind (one entry per column, or none at all), read from
// their int64 storage as that kind, as ISO 8601 text columns.
TableData format_temporal(const TableData& table, const ColumnKinds& kinds);

}  // namespace pelto
