// Sorting and value counts of a TableData, by the module's kernels over the table's storage;
// rows are gathered by TableData::take (views copied, no text byte).
#pragma once

#include <string>
#include <vector>

#include "clean/sort_rows.h"
#include "table/table_data.h"

namespace pelto {

// The rows in the order of the keys, as sort_rows orders a frame's. UnknownColumn for a name
// the table lacks.
TableData sort_rows(const TableData& table, const std::vector<SortKey>& keys, bool nulls_last);

// As the module's value_counts: the column's values (keeping its type) and `count_name`, an
// int64 count; with a `first_name`, each value's first row too.
TableData value_counts(const TableData& table, const std::string& column,
                       const std::string& count_name, const std::string& first_name = "");

}  // namespace pelto
