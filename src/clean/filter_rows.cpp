// Masks turned into row positions, then one typed gather per column (take_rows); when every
// row stays, the columns are shared instead.
#include "clean/filter_rows.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "clean/named_columns.h"
#include "clean/take_rows.h"
#include "core/bit_words.h"

namespace pelto {

namespace {

Frame take_positions(const Frame& frame, const RowPositions& rows) {
  return rows.size() == frame.num_rows() ? take_all_rows(frame) : take_rows(frame, rows);
}

}  // namespace

Frame filter_rows(const Frame& frame, std::span<const bool> mask) {
  if (mask.size() != frame.num_rows()) {
    throw std::invalid_argument("filter mask has " + std::to_string(mask.size()) +
                                " values for a table of " + std::to_string(frame.num_rows()) +
                                " rows");
  }
  RowPositions rows;
  rows.reserve(static_cast<std::size_t>(std::count(mask.begin(), mask.end(), true)));
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (mask[i]) rows.push_back(i);
  }
  return take_positions(frame, rows);
}

Frame filter_by_column(const Frame& frame, const std::string& name) {
  const Column& column = frame.column(named_column_positions(frame, {name}).front());
  if (column.dtype() != DType::BOOL) {
    throw std::invalid_argument("column '" + name + "' is " + dtype_name(column.dtype()) +
                                ", not bool");
  }
  const BitReader values(std::get<BoolVector>(column.data()));
  const BitReader nulls(column.null_mask());
  std::vector<BitWord> kept(word_count(std::min<std::uint64_t>(values.size(), frame.num_rows())));
  for (std::size_t w = 0; w < kept.size(); ++w) kept[w] = values.word(w) & ~nulls.word(w);
  if (const std::size_t tail = frame.num_rows() % kWordBits; tail != 0 && !kept.empty()) {
    kept.back() &= (BitWord{1} << tail) - 1;
  }
  RowPositions rows;
  for_each_set_bit(kept, [&rows](std::size_t row) { rows.push_back(row); });
  return take_positions(frame, rows);
}

Frame take_range(const Frame& frame, std::uint64_t start, std::uint64_t stop) {
  stop = std::min(stop, frame.num_rows());
  start = std::min(start, stop);
  RowPositions rows(stop - start);
  std::iota(rows.begin(), rows.end(), start);
  return take_positions(frame, rows);
}

}  // namespace pelto
