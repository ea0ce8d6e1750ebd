// Column lookup by name over a table's schema.
#include "table/table_columns.h"

#include "clean/named_columns.h"

namespace pelto {

ColumnPositions resolve_subset(const TableData& table, const Subset& subset) {
  if (subset) return named_column_positions(table.column_names(), *subset);
  ColumnPositions positions(table.num_cols());
  for (std::uint64_t i = 0; i < positions.size(); ++i) positions[i] = i;
  return positions;
}

NullMask null_mask_of(const TextColumn& column) {
  NullMask nulls(column.size(), false);
  if (column.null_count() == 0) return nulls;
  for (std::uint64_t row = 0; row < column.size(); ++row) nulls[row] = column.is_null(row);
  return nulls;
}

}  // namespace pelto
