// drop_duplicates over the package's table, by the row identity the module's frames use.
#pragma once

#include <string>

#include "clean/subset.h"
#include "table/table_data.h"

namespace pelto {

// Without repeated rows over the subset (absent: every column), keeping "first", "last" or
// "none" of each group, kept rows in ascending order. Rows are the same as the module's
// drop_duplicate_rows with doubles by value judges them. UnknownColumn for a name the table
// lacks, then std::invalid_argument for another keep text.
TableData drop_duplicates(const TableData& table, const Subset& subset, const std::string& keep);

}  // namespace pelto
