// Column lookup by name over a table's schema.
#include "table/table_columns.h"

#include "clean/named_columns.h"

namespace pelto {

std::uint64_t column_position(const TableData& table, const std::string& name) {
  const auto& columns = table.columns();
  for (std::uint64_t i = columns.size(); i-- > 0;) {
    if (columns[i].name == name) return i;
  }
  throw UnknownColumn(name);
}

ColumnPositions resolve_subset(const TableData& table, const Subset& subset) {
  return subset_positions(table.num_cols(), subset, [&table](const std::string& name) {
    return column_position(table, name);
  });
}

NullMask null_mask_of(const TextColumn& column) {
  NullMask nulls(column.size(), false);
  if (column.null_count() == 0) return nulls;
  for (std::uint64_t row = 0; row < column.size(); ++row) nulls[row] = column.is_null(row);
  return nulls;
}

}  // namespace pelto
