// drop_nulls: null masks combined column by column, then one row selection.
#include "clean/drop_nulls.h"

#include <algorithm>

#include "clean/bit_words.h"
#include "clean/take_rows.h"

namespace pelto {

namespace {

RowPositions rows_without_nulls(const Frame& frame, const ColumnPositions& positions) {
  const std::uint64_t row_count = frame.num_rows();
  const auto tested = distinct_columns(frame, positions);
  std::uint64_t common_rows = row_count;  // rows every tested column holds
  for (const Column* column : tested) common_rows = std::min(common_rows, column->size());

  // A row stays when no tested mask has its bit set.
  std::vector<BitWord> has_null(word_count(common_rows), 0);
  for (const Column* column : tested) {
    const BitReader nulls(column->null_mask());
    for (std::size_t w = 0; w < has_null.size(); ++w) has_null[w] |= nulls.word(w);
  }
  RowPositions kept;
  kept.reserve(common_rows);
  for (std::size_t w = 0; w < has_null.size(); ++w) {
    const std::size_t first = w * kWordBits;
    const std::size_t bits = std::min<std::size_t>(kWordBits, common_rows - first);
    BitWord free = ~has_null[w];
    if (bits < kWordBits) free &= (BitWord{1} << bits) - 1;
    for (; free != 0; free &= free - 1) kept.push_back(first + std::countr_zero(free));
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
