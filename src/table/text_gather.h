// Row selection over text columns: new views over the same blocks, so bytes are shared and
// only the 16-byte views are copied.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "table/bit_compaction.h"
#include "table/text_column.h"

namespace pelto {

// A gathered column that keeps less than a quarter of the out-of-line bytes of blocks
// totalling at least this much gets its kept bytes copied into blocks of its own, so that a
// small selection does not pin a large table's text. Below it sharing is always cheaper.
inline constexpr std::uint64_t kCompactionThreshold = 1024 * 1024;

// The listed rows, in list order (repeats allowed). Rows must lie inside the column.
TextColumn take_text(const TextColumn& column, std::span<const std::uint64_t> rows);

// Row r moved to places[r]; `places` is a permutation of the column's rows.
TextColumn place_text(const TextColumn& column, std::span<const std::uint64_t> places);

// The rows whose mask entry is true; the mask holds one entry per row.
TextColumn filter_text(const TextColumn& column, std::span<const bool> mask);
// The rows whose bit is set in `kept` (one bit per row, bits past the end clear); `kept_rows`
// is the number of set bits.
TextColumn filter_text(const TextColumn& column, std::span<const BitWord> kept,
                       std::uint64_t kept_rows);

// A filter's result built block by block (see KeptValuesAppender): each block's kept views
// are compacted in a scratch block and appended. The result equals filter_text over all the
// blocks' words.
class KeptViewsAppender {
 public:
  // `cached`: each block's views have just been read, so they are in cache.
  KeptViewsAppender(const TextColumn& column, bool cached, std::size_t block_rows,
                    std::size_t expected_rows);

  void append(std::size_t begin, std::span<const BitWord> kept);
  TextColumn finish() &&;

 private:
  const TextColumn& column_;
  bool cached_;
  bool counts_block_bytes_;
  std::uint64_t out_of_line_ = 0;
  std::vector<TextView> scratch_;
  std::vector<TextView> views_;
  std::optional<KeptBitsAppender> valid_bits_;
};

// Rows [start, stop), both clamped to the row count. A slice keeping at least half the rows
// reads the column's own views in place; a smaller one copies its views.
TextColumn slice_text(const TextColumn& column, std::uint64_t start, std::uint64_t stop);

// The column with every cell's bytes in fresh blocks of its own when it keeps little of the
// blocks it references (see kCompactionThreshold); otherwise the column as it is.
TextColumn compacted(TextColumn column);

}  // namespace pelto
