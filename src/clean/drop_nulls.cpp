// drop_nulls: null masks combined column by column, then one row selection.
#include "clean/drop_nulls.h"

#include <algorithm>

#include "clean/take_rows.h"

namespace pelto {

namespace {

RowPositions rows_without_nulls(const Frame& frame, const ColumnPositions& positions) {
  const std::uint64_t row_count = frame.num_rows();
  const auto tested = distinct_columns(frame, positions);
  std::uint64_t common_rows = row_count;  // rows every tested column holds
  for (const Column* column : tested) common_rows = std::min(common_rows, column->size());

  std::vector<unsigned char> has_null(common_rows, 0);
  for (const Column* column : tested) {
    auto bit = column->null_mask().begin();
    for (std::uint64_t i = 0; i < common_rows; ++i, ++bit) has_null[i] |= *bit;
  }
  RowPositions kept;
  kept.reserve(common_rows);
  for (std::uint64_t i = 0; i < common_rows; ++i) {
    if (!has_null[i]) kept.push_back(i);
  }
  // Past a short column: the row-by-row test, whose is_null throws past a column's end.
  for (std::uint64_t i = common_rows; i < row_count; ++i) {
    const bool dropped = std::any_of(tested.begin(), tested.end(),
                                     [i](const Column* column) { return column->is_null(i); });
    if (!dropped) kept.push_back(i);
  }
  return kept;
}

}  // namespace

Frame drop_nulls(const Frame& frame, const Subset& subset) {
  return take_rows(frame, rows_without_nulls(frame, resolve_subset(frame, subset)));
}

}  // namespace pelto
