// Columns of a table by name, as the Table's methods name them.
#pragma once

#include "clean/subset.h"
#include "core/column_data.h"
#include "table/table_data.h"

namespace pelto {

// Positions of the subset's names in list order, repeats kept, each name its last column;
// every column when absent. UnknownColumn for a name the table lacks.
ColumnPositions resolve_subset(const TableData& table, const Subset& subset);

// A text column's nulls as the module's mask (true marks a null): one bit per row.
NullMask null_mask_of(const TextColumn& column);

}  // namespace pelto
