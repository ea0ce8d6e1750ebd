// replace_values over a TableData: exact values of named columns replaced.
#pragma once

#include <vector>

#include "clean/replace_values.h"
#include "table/table_data.h"

namespace pelto {

// As the module's replace_values: cells of each column's storage type (int64 for dates and
// timestamps), a column in which nothing changes shared, a name listed twice replaced once
// with its first list. UnknownColumn for the first unknown name.
TableData replace_values(const TableData& table,
                         const std::vector<ColumnReplacements>& replacements);

}  // namespace pelto
