// Text gathers: one loop per selection kind copying views and, where the source has nulls,
// validity bits; the compaction test runs once on the result.
#include "table/text_gather.h"

#include <algorithm>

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

// Collects the gathered views and their validity; rows are appended in order.
class ViewGatherer {
 public:
  ViewGatherer(const TextColumn& source, std::size_t rows) : source_(source) {
    views_.reserve(rows);
    if (source.validity() != nullptr) validity_.assign(word_count(rows), 0);
  }

  void add(std::uint64_t row) {
    const std::size_t at = views_.size();
    const TextView& view = source_.views()[row];
    views_.push_back(view);
    out_of_line_ += view.is_inline() ? 0 : static_cast<std::uint64_t>(view.length);
    if (source_.validity() == nullptr) return;
    if (source_.is_null(row)) {
      ++null_count_;
    } else {
      set_bit(validity_, at);
    }
  }

  TextColumn finish() {
    const std::uint64_t rows = views_.size();
    auto validity = null_count_ == 0
                        ? nullptr
                        : std::make_shared<const std::vector<BitWord>>(std::move(validity_));
    return compacted_if_sparse(TextColumn(rows == 0 ? nullptr : share_vector(std::move(views_)),
                                          rows, source_.blocks(), std::move(validity), null_count_),
                               out_of_line_);
  }

 private:
  const TextColumn& source_;
  std::vector<TextView> views_;
  std::vector<BitWord> validity_;
  std::uint64_t null_count_ = 0;
  std::uint64_t out_of_line_ = 0;  // bytes the gathered views keep in blocks
};

}  // namespace

TextColumn take_text(const TextColumn& column, std::span<const std::uint64_t> rows) {
  ViewGatherer gatherer(column, rows.size());
  for (const std::uint64_t row : rows) gatherer.add(row);
  return gatherer.finish();
}

TextColumn place_text(const TextColumn& column, std::span<const std::uint64_t> places) {
  const std::uint64_t rows = places.size();
  if (rows == 0) return column;
  std::vector<TextView> views(rows);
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
  const auto kept = static_cast<std::size_t>(std::count(mask.begin(), mask.end(), true));
  ViewGatherer gatherer(column, kept);
  for (std::size_t row = 0; row < mask.size(); ++row) {
    if (mask[row]) gatherer.add(row);
  }
  return gatherer.finish();
}

TextColumn slice_text(const TextColumn& column, std::uint64_t start, std::uint64_t stop) {
  stop = std::min(stop, column.size());
  start = std::min(start, stop);
  const std::uint64_t rows = stop - start;
  if (rows * 2 < column.size()) {
    ViewGatherer gatherer(column, rows);
    for (std::uint64_t row = start; row < stop; ++row) gatherer.add(row);
    return gatherer.finish();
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
