// Columns of a TableData chosen by name: lookup, selection, dropping, renaming and replacing.
// Every column a result keeps shares its storage; unknown names are UnknownColumn (a KeyError
// in Python) naming the first of them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "clean/any_column.h"
#include "clean/subset.h"
#include "core/column_data.h"
#include "table/table_data.h"

namespace pelto {

// Positions of the subset's names in list order, repeats kept, each name its last column;
// every column when absent. UnknownColumn for a name the table lacks.
ColumnPositions resolve_subset(const TableData& table, const Subset& subset);

// The column's storage for kernels that read either table's.
AnyColumn any_column(const TableColumn& column);

// A text column's nulls as the module's mask (true marks a null): one bit per row.
NullMask null_mask_of(const TextColumn& column);

// Position of every name, in list order; a repeated table name resolves to its last column,
// as the module's frames resolve it.
std::vector<std::uint64_t> table_column_positions(const TableData& table,
                                                  const std::vector<std::string>& names);

// These columns in this order; std::invalid_argument "column 'a' is selected twice" for a
// name listed twice (before any lookup).
TableData select_columns(const TableData& table, const std::vector<std::string>& names);

// Every column but those of these names (all columns of a repeated name).
TableData drop_columns(const TableData& table, const std::vector<std::string>& names);

// Old name to new name, in the caller's order, applied at once (a swap is fine): every
// column of an old name takes the new one. std::invalid_argument for an empty new name or a
// result with two columns of one name.
using RenameMapping = std::vector<std::pair<std::string, std::string>>;
TableData rename_columns(const TableData& table, const RenameMapping& mapping);

// The table with the columns at `positions` replaced, every other column shared.
TableData with_replaced_columns(const TableData& table, const std::vector<std::uint64_t>& positions,
                                std::vector<TableColumn> replacements);

}  // namespace pelto
