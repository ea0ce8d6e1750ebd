// Row selection over the table's value columns (int64, float64, bool, all-null): typed loops
// into fresh storage, null bits built a word at a time. Null rows get their type's
// placeholder, as the module's gathers give them, so a selected column equals the module's.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/bit_words.h"
#include "core/column.h"
#include "table/bit_compaction.h"

namespace pelto {

// The rows whose bit is set in `kept` (one bit per row of the column), in order; `kept_rows`
// is the number of set bits.
Column filter_values(const Column& column, std::span<const BitWord> kept, std::uint64_t kept_rows);

// A filter's result built block by block: each block of the column's rows adds the ones its
// keep words select, compacted in a scratch block and appended, so the result is written once
// and grows as it goes. The result equals filter_values over all the blocks' words.
class KeptValuesAppender {
 public:
  // `block_rows` bounds a block; `expected_rows` sizes the result up front (it grows past it).
  KeptValuesAppender(const Column& column, std::size_t block_rows, std::size_t expected_rows);

  // The rows of [begin, begin + 64 * kept.size()) (clipped to the column) whose bit is set in
  // `kept`; `begin` is a multiple of kWordBits, and blocks come in order.
  void append(std::size_t begin, std::span<const BitWord> kept);
  Column finish() &&;

 private:
  const Column& column_;
  const BitWord* nulls_;  // nullptr: no null
  std::size_t rows_ = 0;
  std::vector<std::uint64_t> scratch_;
  ColumnData values_;
  std::optional<KeptBitsAppender> null_bits_;
  std::optional<KeptBitsAppender> bool_bits_;
};

// The listed rows, in list order (repeats allowed). Rows must lie inside the column.
Column take_values(const Column& column, std::span<const std::uint64_t> rows);

}  // namespace pelto
