// Columns of a table by name, as the Table's methods name them.
#pragma once

#include <cstdint>
#include <string>

#include "clean/subset.h"
#include "core/column_data.h"
#include "table/table_data.h"

namespace pelto {

// The position of the column named `name`; a repeated name is its last column, as a frame's
// lookup gives. UnknownColumn for a name the table lacks.
std::uint64_t column_position(const TableData& table, const std::string& name);

// Positions of the subset's names in list order, repeats kept; every column when absent.
ColumnPositions resolve_subset(const TableData& table, const Subset& subset);

// A text column's nulls as the module's mask (true marks a null): one bit per row.
NullMask null_mask_of(const TextColumn& column);

}  // namespace pelto
