// drop_nulls: null masks combined column by column, then one row selection.
#include "clean/drop_nulls.h"

#include <algorithm>

#include "clean/take_rows.h"
#include "core/bit_words.h"

namespace pelto {

namespace {

// The rows to keep, ascending; empty when every row stays (`all_stay` says which).
RowPositions rows_without_nulls(const Frame& frame, const ColumnPositions& positions,
                                bool& all_stay) {
  const std::uint64_t row_count = frame.num_rows();
  const auto tested = distinct_columns(frame, positions);
  std::uint64_t common_rows = row_count;  // rows every tested column holds
  for (const Column* column : tested) common_rows = std::min(common_rows, column->size());

  // A row stays when no tested mask has its bit set.
  std::vector<BitWord> stays(word_count(common_rows), ~BitWord{0});
  for (const Column* column : tested) {
    const BitReader nulls(column->null_mask());
    for (std::size_t w = 0; w < stays.size(); ++w) stays[w] &= ~nulls.word(w);
  }
  if (const std::size_t tail = common_rows % kWordBits; tail != 0) {
    stays.back() &= (BitWord{1} << tail) - 1;
  }
  std::size_t staying = 0;
  for (const BitWord word : stays) staying += std::popcount(word);
  RowPositions kept;
  all_stay = staying == row_count;
  if (all_stay) return kept;
  kept.reserve(staying + (row_count - common_rows));
  for_each_set_bit(stays, [&kept](std::size_t row) { kept.push_back(row); });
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
  bool all_stay = false;
  const RowPositions kept = rows_without_nulls(frame, resolve_subset(frame, subset), all_stay);
  return all_stay ? take_all_rows(frame) : take_rows(frame, kept);
}

}  // namespace pelto
