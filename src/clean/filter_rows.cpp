// Masks turned into row positions, then one typed gather per column (take_rows); when every
// row stays, the columns are shared instead.
#include "clean/filter_rows.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <stdexcept>

#include "clean/named_columns.h"
#include "clean/take_rows.h"
#include "core/bit_words.h"

namespace pelto {

namespace {

// Eight bools (bytes of 0 or 1) are packed into a byte by one multiplication; masks are often
// random, where testing them one by one mispredicts every other row.
std::vector<BitWord> packed_mask(std::span<const bool> mask) {
  std::vector<BitWord> words(word_count(mask.size()), 0);
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= mask.size(); i += 8) {
      std::uint64_t eight = 0;
      std::memcpy(&eight, mask.data() + i, sizeof eight);
      words[i / kWordBits] |= ((eight * 0x0102040810204080ULL) >> 56) << (i % kWordBits);
    }
  }
  for (; i < mask.size(); ++i) {
    if (mask[i]) set_bit(words, i);
  }
  return words;
}

}  // namespace

// Counted first so the list is sized once.
Frame take_set_rows(const Frame& frame, std::span<const BitWord> kept) {
  std::size_t count = 0;
  for (const BitWord word : kept) count += static_cast<std::size_t>(std::popcount(word));
  if (count == frame.num_rows()) return take_all_rows(frame);
  RowPositions rows;
  rows.reserve(count);
  for_each_set_bit(kept, [&rows](std::size_t row) { rows.push_back(row); });
  return take_rows(frame, rows);
}

void check_filter_mask(std::size_t mask_size, std::uint64_t rows) {
  if (mask_size != rows) {
    throw std::invalid_argument("filter mask has " + std::to_string(mask_size) +
                                " values for a table of " + std::to_string(rows) + " rows");
  }
}

Frame filter_rows(const Frame& frame, std::span<const bool> mask) {
  check_filter_mask(mask.size(), frame.num_rows());
  return take_set_rows(frame, packed_mask(mask));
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
  return take_set_rows(frame, kept);
}

Frame take_range(const Frame& frame, std::uint64_t start, std::uint64_t stop) {
  stop = std::min(stop, frame.num_rows());
  start = std::min(start, stop);
  if (stop - start == frame.num_rows()) return take_all_rows(frame);
  RowPositions rows(stop - start);
  std::iota(rows.begin(), rows.end(), start);
  return take_rows(frame, rows);
}

}  // namespace pelto
