// drop_duplicates over TableData: the module's row identity reads text through the views.
#include "table/table_duplicates.h"

#include <algorithm>
#include <list>

#include "clean/drop_duplicates.h"
#include "clean/row_identity.h"
#include "table/table_columns.h"

namespace pelto {

namespace {

// The listed columns once each, as the row identity reads them; `masks` keeps the text
// columns' null masks alive.
std::vector<IdentityColumn> identity_columns(const TableData& table, ColumnPositions positions,
                                             std::list<NullMask>& masks) {
  static const ColumnData kNoValues;
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  std::vector<IdentityColumn> columns;
  columns.reserve(positions.size());
  for (const std::uint64_t position : positions) {
    columns.push_back(visit_text_or_values(
        table.column(position),
        [&](const TextColumn& text) {
          return IdentityColumn{&masks.emplace_back(null_mask_of(text)), &kNoValues,
                                AnyTextCells(TextColumnCells(text))};
        },
        [](const Column& values) { return identity_column(values); }));
  }
  return columns;
}

}  // namespace

TableData drop_duplicates(const TableData& table, const Subset& subset, const std::string& keep) {
  const ColumnPositions positions = resolve_subset(table, subset);
  const Keep policy = keep_policy(keep);
  const std::uint64_t rows = table.num_rows();
  if (rows == 0) return table;
  std::list<NullMask> masks;
  const RowIdentity identity(identity_columns(table, positions, masks), rows,
                             DoubleEquality::BY_VALUE);
  const RowPositions kept = kept_rows(identity, rows, policy);
  return kept.size() == rows ? table : table.take(kept);
}

}  // namespace pelto
