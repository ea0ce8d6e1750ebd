// The groups of the column's values, plus one for its nulls, ordered by count and then by
// first row; the values are gathered from those first rows.
#include "clean/value_counts.h"

#include <algorithm>
#include <numeric>

#include "clean/column_groups.h"
#include "clean/named_columns.h"
#include "clean/take_rows.h"
#include "core/bit_words.h"

namespace pelto {

Frame value_counts(const Frame& frame, const std::string& column_name,
                   const std::string& count_name, const std::string& first_name) {
  const Column& column = frame.column(named_column_positions(frame, {column_name}).front());
  ValueGroups groups = group_column(column);
  const BitReader nulls(column.null_mask());
  std::uint64_t null_count = 0;
  std::uint64_t first_null = 0;
  for_each_set_bit(nulls, [&](std::size_t row) {
    if (null_count++ == 0) first_null = row;
  });
  if (column.dtype() == DType::NULL_TYPE) null_count = column.size(), first_null = 0;
  if (null_count > 0) {
    const auto at = std::lower_bound(groups.firsts.begin(), groups.firsts.end(), first_null);
    const auto index = at - groups.firsts.begin();
    groups.firsts.insert(at, first_null);
    groups.counts.insert(groups.counts.begin() + index, null_count);
  }
  std::vector<std::size_t> order(groups.firsts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Groups are in first-row order already: a stable sort by count keeps it among ties.
  std::stable_sort(order.begin(), order.end(), [&groups](std::size_t a, std::size_t b) {
    return groups.counts[a] > groups.counts[b];
  });
  RowPositions firsts;
  Int64Vector counts;
  firsts.reserve(order.size());
  counts.reserve(order.size());
  for (const std::size_t group : order) {
    firsts.push_back(groups.firsts[group]);
    counts.push_back(static_cast<std::int64_t>(groups.counts[group]));
  }
  Frame values = take_rows(Frame({column}), firsts);
  std::vector<Column> columns = values.columns();
  const std::size_t size = counts.size();
  columns.emplace_back(count_name, DType::INT64, std::move(counts), NullMask(size, false));
  if (!first_name.empty()) {
    columns.emplace_back(first_name, DType::INT64, Int64Vector(firsts.begin(), firsts.end()),
                         NullMask(size, false));
  }
  return Frame(std::move(columns));
}

}  // namespace pelto
