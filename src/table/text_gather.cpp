// Text gathers: one loop per selection kind copying views and, where the source has nulls,
// validity bits; the compaction test runs once on the result.
#include "table/text_gather.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

#include "core/fresh_storage.h"
#include "table/bit_compaction.h"
#include "table/kept_elements.h"
#include "table/prefetch_distance.h"
#include "table/table_storage.h"

namespace pelto {

namespace {

// The compaction rule (see kCompactionThreshold), given the bytes the column's views keep in
// its blocks.
TextColumn compacted_if_sparse(TextColumn column, std::uint64_t kept) {
  const std::uint64_t referenced = column.block_bytes();
  if (referenced < kCompactionThreshold || kept * 4 >= referenced) return column;
  TextColumnBuilder builder;
  builder.reserve(column.size());
  builder.reserve_bytes(kept);
  for (std::uint64_t row = 0; row < column.size(); ++row) {
    if (column.is_null(row)) {
      builder.append_null();
    } else {
      builder.append(column.text(row));
    }
  }
  return builder.finish();
}

// Storage for `rows` views that the caller writes every one of: no clearing first (a view's
// default members would clear it), so a gather writes each byte once.
std::shared_ptr<TextView> unwritten_views(std::size_t rows) {
  const std::size_t bytes = std::max<std::size_t>(rows, 1) * sizeof(TextView);
  return std::shared_ptr<TextView>(static_cast<TextView*>(allocate_storage(bytes, bytes)),
                                   StorageDeleter{bytes});
}

// The validity of `rows` gathered cells, `valid_of(i)` for the i-th, where the source has
// nulls; empty where it has none.
template <class ValidOf>
std::vector<BitWord> gathered_validity(const TextColumn& source, std::size_t rows,
                                       const ValidOf& valid_of) {
  if (source.validity() == nullptr) return {};
  std::vector<BitWord> bits(word_count(rows), 0);
  for (std::size_t i = 0; i < rows; ++i) {
    bits[i / kWordBits] |= static_cast<BitWord>(valid_of(i)) << (i % kWordBits);
  }
  return bits;
}

// The column of `rows` gathered views over the source's blocks, with their validity bits
// (empty: no null).
TextColumn gathered(const TextColumn& source, std::shared_ptr<const TextView> views,
                    std::size_t rows, std::uint64_t out_of_line, std::vector<BitWord> bits) {
  const std::uint64_t valid = count_set_bits(bits);
  const std::uint64_t null_count = bits.empty() ? 0 : rows - valid;
  auto validity =
      null_count == 0 ? nullptr : std::make_shared<const std::vector<BitWord>>(std::move(bits));
  return compacted_if_sparse(TextColumn(rows == 0 ? nullptr : std::move(views), rows,
                                        source.blocks(), std::move(validity), null_count),
                             out_of_line);
}

// The views of `rows` cells, the i-th being the source's row `row_of(i)`.
template <class RowOf>
TextColumn gather_rows(const TextColumn& column, std::size_t rows, const RowOf& row_of) {
  std::shared_ptr<TextView> views = unwritten_views(rows);
  const TextView* source = column.views().data();
  TextView* out = views.get();
  std::uint64_t out_of_line = 0;
  for (std::size_t i = 0; i < rows; ++i) {
    // Rows far apart stall on each view's load: the one a few rows ahead is fetched meanwhile.
    if (i + kPrefetchRows < rows) __builtin_prefetch(source + row_of(i + kPrefetchRows));
    out[i] = source[row_of(i)];
    out_of_line += out[i].bytes_in_block();
  }
  return gathered(
      column, std::move(views), rows, out_of_line,
      gathered_validity(column, rows, [&](std::size_t i) { return !column.is_null(row_of(i)); }));
}

}  // namespace

TextColumn take_text(const TextColumn& column, std::span<const std::uint64_t> rows) {
  return gather_rows(column, rows.size(), [rows](std::size_t i) { return rows[i]; });
}

TextColumn place_text(const TextColumn& column, std::span<const std::uint64_t> places) {
  const std::uint64_t rows = places.size();
  if (rows == 0) return column;
  StorageVector<TextView> views(rows);
  const std::span<const TextView> source = column.views();
  for (std::uint64_t row = 0; row < rows; ++row) views[places[row]] = source[row];
  std::shared_ptr<const std::vector<BitWord>> validity;
  if (column.validity() != nullptr) {
    std::vector<BitWord> bits(word_count(rows), 0);
    for (std::uint64_t row = 0; row < rows; ++row) {
      if (!column.is_null(row)) set_bit(bits, places[row]);
    }
    validity = std::make_shared<const std::vector<BitWord>>(std::move(bits));
  }
  return TextColumn(share_vector(std::move(views)), rows, column.blocks(), std::move(validity),
                    column.null_count());
}

TextColumn filter_text(const TextColumn& column, std::span<const bool> mask) {
  const std::vector<BitWord> kept = packed_mask(mask);
  const auto kept_rows = static_cast<std::uint64_t>(std::count(mask.begin(), mask.end(), true));
  return filter_text(column, kept, kept_rows);
}

TextColumn filter_text(const TextColumn& column, std::span<const BitWord> kept,
                       std::uint64_t kept_rows) {
  if (kept_rows == column.size()) return column;
  std::shared_ptr<TextView> views = unwritten_views(kept_rows + kCompactionSlack);
  // Below the compaction threshold nothing reads the count of kept block bytes.
  std::uint64_t out_of_line = 0;
  const bool counts = column.block_bytes() >= kCompactionThreshold;
  compact_views(column.views().data(), column.size(), kept, views.get(),
                counts ? &out_of_line : nullptr);
  std::vector<BitWord> bits;
  if (column.validity() != nullptr) {
    const std::vector<BitWord>& valid = *column.validity();
    bits = compacted_bits([&valid](std::size_t w) { return valid[w]; }, kept, kept_rows);
  }
  return gathered(column, std::move(views), kept_rows, out_of_line, std::move(bits));
}

KeptViewsAppender::KeptViewsAppender(const TextColumn& column, bool cached, std::size_t block_rows,
                                     std::size_t expected_rows)
    : column_(column),
      cached_(cached),
      counts_block_bytes_(column.block_bytes() >= kCompactionThreshold),
      scratch_(block_rows + kCompactionSlack) {
  views_.reserve(expected_rows);
  prepare_fresh_storage(views_.data(), expected_rows * sizeof(TextView), HugePages::ALWAYS);
  if (column.validity() != nullptr) valid_bits_.emplace(column.size());
}

void KeptViewsAppender::append(std::size_t begin, std::span<const BitWord> kept) {
  const std::size_t rows = std::min(kept.size() * kWordBits, column_.size() - begin);
  const auto compact = cached_ ? compact_cached_views : compact_views;
  const std::size_t count = compact(column_.views().data() + begin, rows, kept, scratch_.data(),
                                    counts_block_bytes_ ? &out_of_line_ : nullptr);
  views_.insert(views_.end(), scratch_.begin(),
                scratch_.begin() + static_cast<std::ptrdiff_t>(count));
  if (valid_bits_) {
    const BitWord* valid = column_.validity()->data() + begin / kWordBits;
    for (std::size_t w = 0; w < kept.size(); ++w) valid_bits_->append(valid[w], kept[w]);
  }
}

TextColumn KeptViewsAppender::finish() && {
  const std::size_t rows = views_.size();
  std::vector<BitWord> bits;
  if (valid_bits_) {
    bits = std::move(*valid_bits_).finish();
    bits.resize(word_count(rows));
  }
  release_spare_room(views_);
  return gathered(column_, share_vector(std::move(views_)), rows, out_of_line_, std::move(bits));
}

TextColumn slice_text(const TextColumn& column, std::uint64_t start, std::uint64_t stop) {
  stop = std::min(stop, column.size());
  start = std::min(start, stop);
  const std::uint64_t rows = stop - start;
  if (rows * 2 < column.size()) {
    return gather_rows(column, rows, [start](std::size_t i) { return start + i; });
  }
  // The views in place; only the validity bits move to start at bit 0.
  std::shared_ptr<const std::vector<BitWord>> validity;
  std::uint64_t null_count = 0;
  if (column.validity() != nullptr) {
    std::vector<BitWord> bits(word_count(rows), 0);
    for (std::uint64_t row = start; row < stop; ++row) {
      if (column.is_null(row)) {
        ++null_count;
      } else {
        set_bit(bits, row - start);
      }
    }
    validity = std::make_shared<const std::vector<BitWord>>(std::move(bits));
  }
  const std::shared_ptr<const TextView> views(column.shared_views(),
                                              column.shared_views().get() + start);
  return TextColumn(rows == 0 ? nullptr : views, rows, column.blocks(), std::move(validity),
                    null_count);
}

TextColumn compacted(TextColumn column) {
  const std::uint64_t kept =
      column.block_bytes() < kCompactionThreshold ? 0 : column.out_of_line_bytes();
  return compacted_if_sparse(std::move(column), kept);
}

}  // namespace pelto
