// The groups of the column's values, plus one for its nulls, ordered by count and then by
// first row; the values are gathered from those first rows.
#include "clean/value_counts.h"

#include <algorithm>
#include <numeric>

#include "clean/column_groups.h"
#include "clean/named_columns.h"
#include "clean/take_rows.h"
#include "core/bit_words.h"
#include "kernels/text_cells.h"
#include "table/table_columns.h"

namespace pelto {

// Reads the nulls from a mask built here for a text source, or from the column's own mask, then
// groups the values and adds the nulls as one more group before sorting.
ValueCounts count_values(const AnyColumn& source) {
  NullMask text_nulls;
  if (source.text != nullptr) text_nulls = null_mask_of(*source.text);
  const NullMask& null_mask = source.text ? text_nulls : source.values->null_mask();
  const BitReader nulls(null_mask);
  ValueGroups groups = source.text ? group_texts(TextColumnCells(*source.text), nulls)
                                   : group_column(*source.values);
  std::uint64_t null_count = 0;
  std::uint64_t first_null = 0;
  // Set bits come in ascending order, so the first one visited is the earliest null row.
  for_each_set_bit(nulls, [&](std::size_t row) {
    if (null_count++ == 0) first_null = row;
  });
  // A column of the null type counts each row as null whatever its mask says; with no rows the
  // count stays 0 and no group is added.
  if (source.values && source.values->dtype() == DType::NULL_TYPE) {
    null_count = source.values->size(), first_null = 0;
  }
  if (null_count > 0) {
    // Keeps firsts ascending, which the tie order below relies on: firsts {0, 3} with a first null
    // at row 1 become {0, 1, 3}. The index is taken before the insert, which may invalidate the
    // iterators, and puts the count at the same place.
    const auto at = std::lower_bound(groups.firsts.begin(), groups.firsts.end(), first_null);
    const auto index = at - groups.firsts.begin();
    groups.firsts.insert(at, first_null);
    groups.counts.insert(groups.counts.begin() + index, null_count);
  }
  std::vector<std::size_t> order(groups.firsts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Groups are in first-row order already: a stable sort by count keeps it among ties.
  std::stable_sort(order.begin(), order.end(), [&groups](std::size_t a, std::size_t b) {
    // Counts {2, 5, 2} give the order {1, 0, 2}.
    return groups.counts[a] > groups.counts[b];
  });
  ValueCounts counted;
  counted.firsts.reserve(order.size());
  counted.counts.reserve(order.size());
  for (const std::size_t group : order) {
    counted.firsts.push_back(groups.firsts[group]);
    counted.counts.push_back(static_cast<std::int64_t>(groups.counts[group]));
  }
  return counted;
}

Frame value_counts(const Frame& frame, const std::string& column_name,
                   const std::string& count_name, const std::string& first_name) {
  const Column& column = frame.column(named_column_positions(frame, {column_name}).front());
  ValueCounts counted = count_values({&column, nullptr});
  // Rows are taken in the sorted order, so they line up with the counts.
  Frame values = take_rows(Frame({column}), counted.firsts);
  std::vector<Column> columns = values.columns();
  // Read before the next statement moves the counts away.
  const std::size_t size = counted.counts.size();
  columns.emplace_back(count_name, DType::INT64, std::move(counted.counts), NullMask(size, false));
  if (!first_name.empty()) {
    columns.emplace_back(first_name, DType::INT64,
                         Int64Vector(counted.firsts.begin(), counted.firsts.end()),
                         NullMask(size, false));
  }
  return Frame(std::move(columns));
}

}  // namespace pelto
