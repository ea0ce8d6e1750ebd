// Nulls of a TableData: rows dropped where named columns hold one, or nulls filled per column.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/cell_value.h"
#include "table/table_data.h"

namespace pelto {

// Without the rows that hold a null in any column of `subset` (every column when absent, none
// when empty), in row order; the table itself when every row stays.
TableData drop_nulls(const TableData& table, const std::optional<std::vector<std::string>>& subset);

// Column name to fill value, applied in order. A value converts to the column's storage type
// as the module's fill_nulls converts it (dates and timestamps take their int64 storage); no
// value leaves the column as it is. A column without nulls is shared.
using ColumnFills = std::vector<std::pair<std::string, CellValue>>;
TableData fill_nulls(const TableData& table, const ColumnFills& fills);

}  // namespace pelto
