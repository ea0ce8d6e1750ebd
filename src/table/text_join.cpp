// Joining text columns: their block lists end to end, their views rebased onto them.
#include "table/text_join.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/fresh_storage.h"
#include "table/table_storage.h"

namespace pelto {

namespace {

// The low `bits` bits of a word set (bits <= kWordBits).
BitWord low_bits(std::size_t bits) {
  return bits == kWordBits ? ~BitWord{0} : (BitWord{1} << bits) - 1;
}

// Ors the `rows` validity bits of `piece` into `out` from bit `at` on, a word at a time.
void append_validity(const TextColumn& piece, std::vector<BitWord>& out, std::uint64_t at) {
  const std::vector<BitWord>* bits = piece.validity().get();
  const std::uint64_t rows = piece.size();
  const std::size_t shift = at % kWordBits;
  for (std::size_t w = 0; w < word_count(rows); ++w) {
    BitWord word = bits == nullptr ? ~BitWord{0} : (*bits)[w];
    word &= low_bits(std::min<std::uint64_t>(kWordBits, rows - w * kWordBits));
    const std::size_t target = at / kWordBits + w;
    out[target] |= word << shift;
    if (shift != 0 && target + 1 < out.size()) out[target + 1] |= word >> (kWordBits - shift);
  }
}

// The pieces' validity bits end to end; null when no row is null.
std::shared_ptr<const std::vector<BitWord>> joined_validity(std::span<const TextColumn> pieces,
                                                            std::uint64_t rows,
                                                            std::uint64_t nulls) {
  if (nulls == 0) return nullptr;
  std::vector<BitWord> words(word_count(rows), 0);
  std::uint64_t at = 0;
  for (const TextColumn& piece : pieces) {
    append_validity(piece, words, at);
    at += piece.size();
  }
  return std::make_shared<const std::vector<BitWord>>(std::move(words));
}

// Storage for `rows` views, left unwritten and unmapped: the join writes every one.
std::shared_ptr<TextView> view_storage(std::uint64_t rows) {
  const std::size_t bytes = rows * sizeof(TextView);
  return {static_cast<TextView*>(allocate_storage(bytes)), StorageDeleter{bytes}};
}

}  // namespace

TextJoin::TextJoin(std::vector<TextColumn> pieces) : pieces_(std::move(pieces)) {
  std::size_t block_count = 0;
  for (const TextColumn& piece : pieces_) {
    first_rows_.push_back(rows_);
    first_blocks_.push_back(static_cast<std::int32_t>(
        std::min<std::size_t>(block_count, std::numeric_limits<std::int32_t>::max())));
    rows_ += piece.size();
    nulls_ += piece.null_count();
    block_count += piece.blocks().size();
  }
  if (block_count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("The joined text column has more blocks than a view can index");
  }
  if (pieces_.size() > 1 && rows_ != 0) views_ = view_storage(rows_);
}

void TextJoin::copy_piece(std::size_t i) {
  const TextColumn& piece = pieces_[i];
  if (views_ == nullptr || piece.size() == 0) return;
  // Each piece's rows are prepared by the thread that writes them: the pages of one column are
  // then mapped on as many threads as copy it.
  TextView* out = views_.get() + first_rows_[i];
  prepare_fresh_storage(out, piece.size() * sizeof(TextView));
  std::memcpy(out, piece.views().data(), piece.size() * sizeof(TextView));
  if (first_blocks_[i] != 0) {
    for (TextView* view = out; view != out + piece.size(); ++view) {
      if (!view->is_inline()) *view = view->in_other_block(first_blocks_[i] + view->block());
    }
  }
}

TextColumn TextJoin::finish() {
  if (pieces_.size() == 1) return pieces_.front();
  if (rows_ == 0) return {};
  std::vector<TextBlock> blocks;
  blocks.reserve(static_cast<std::size_t>(first_blocks_.back()) + pieces_.back().blocks().size());
  for (const TextColumn& piece : pieces_)
    blocks.insert(blocks.end(), piece.blocks().begin(), piece.blocks().end());
  auto validity = joined_validity(pieces_, rows_, nulls_);
  return TextColumn(views_, rows_, std::move(blocks), std::move(validity), nulls_);
}

TextColumn join_text_columns(std::span<const TextColumn> pieces) {
  TextJoin join(std::vector<TextColumn>(pieces.begin(), pieces.end()));
  for (std::size_t i = 0; i < join.piece_count(); ++i) join.copy_piece(i);
  return join.finish();
}

TextColumn null_text_column(std::uint64_t rows) {
  StorageVector<TextView> views(rows);
  auto validity = std::make_shared<const std::vector<BitWord>>(word_count(rows), 0);
  return TextColumn(rows == 0 ? nullptr : share_vector(std::move(views)), rows, {},
                    std::move(validity), rows);
}

}  // namespace pelto
