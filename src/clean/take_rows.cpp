// Row selection as typed gathers per column.
#include "clean/take_rows.h"

#include <algorithm>
#include <stdexcept>

namespace pelto {

namespace {

template <class Vector>
Vector gather_values(const Vector& values, const NullMask& mask, const RowPositions& rows) {
  Vector result(rows.size());  // placeholders, kept for null rows
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto row = rows[i];
    if (!mask[row]) result[i] = values[row];
  }
  return result;
}

NullMask gather_mask(const NullMask& mask, const RowPositions& rows) {
  NullMask result(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) result[i] = mask[rows[i]];
  return result;
}

Column take_column_rows(const Column& source, const RowPositions& rows) {
  // Nothing is read for an empty list, so no test runs either.
  if (rows.empty()) return Column(source.name(), source.dtype());
  const ColumnData& data = source.data();  // a cell read tests the type before the position
  if (*std::max_element(rows.begin(), rows.end()) >= source.size()) {
    throw std::out_of_range(kColumnIndexOutOfRange);
  }
  const NullMask& mask = source.null_mask();
  if (data.index() == 0)
    return Column(source.name(), source.dtype(), NoValue{}, NullMask(rows.size(), true));
  ColumnData values = std::visit(
      [&](const auto& typed) -> ColumnData {
        if constexpr (std::is_same_v<std::decay_t<decltype(typed)>, NoValue>) {
          return NoValue{};
        } else {
          return gather_values(typed, mask, rows);
        }
      },
      data);
  return Column(source.name(), source.dtype(), std::move(values), gather_mask(mask, rows));
}

}  // namespace

Frame take_rows(const Frame& frame, const RowPositions& rows) {
  std::vector<Column> columns;
  columns.reserve(frame.num_cols());
  for (const auto& column : frame.columns()) columns.push_back(take_column_rows(column, rows));
  return Frame(std::move(columns));
}

}  // namespace pelto
