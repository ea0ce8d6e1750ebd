// Joining text columns: their block lists end to end, their views rebased onto them.
#include "table/text_join.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/fresh_storage.h"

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

// Storage for `rows` views, left unwritten: the join writes every one.
std::shared_ptr<TextView> view_storage(std::uint64_t rows) {
  auto* views = static_cast<TextView*>(::operator new(rows * sizeof(TextView)));
  prepare_fresh_storage(views, rows * sizeof(TextView));
  return {views, [](TextView* storage) { ::operator delete(storage); }};
}

}  // namespace

TextColumn join_text_columns(std::span<const TextColumn> pieces) {
  if (pieces.size() == 1) return pieces.front();
  std::uint64_t rows = 0;
  std::uint64_t nulls = 0;
  std::size_t block_count = 0;
  for (const TextColumn& piece : pieces) {
    rows += piece.size();
    nulls += piece.null_count();
    block_count += piece.blocks().size();
  }
  if (block_count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("The joined text column has more blocks than a view can index");
  }
  if (rows == 0) return {};
  // The views are copied as they are, then those of later pieces' blocks rebased in place.
  const std::shared_ptr<TextView> views = view_storage(rows);
  std::vector<TextBlock> blocks;
  blocks.reserve(block_count);
  TextView* out = views.get();
  for (const TextColumn& piece : pieces) {
    const auto first_block = static_cast<std::int32_t>(blocks.size());
    blocks.insert(blocks.end(), piece.blocks().begin(), piece.blocks().end());
    if (piece.size() == 0) continue;
    std::memcpy(out, piece.views().data(), piece.size() * sizeof(TextView));
    if (first_block != 0) {
      for (TextView* view = out; view != out + piece.size(); ++view) {
        if (!view->is_inline()) *view = view->in_other_block(first_block + view->block());
      }
    }
    out += piece.size();
  }
  auto validity = joined_validity(pieces, rows, nulls);
  return TextColumn(views, rows, std::move(blocks), std::move(validity), nulls);
}

TextColumn null_text_column(std::uint64_t rows) {
  std::vector<TextView> views(rows);
  auto validity = std::make_shared<const std::vector<BitWord>>(word_count(rows), 0);
  return TextColumn(rows == 0 ? nullptr : share_vector(std::move(views)), rows, {},
                    std::move(validity), rows);
}

}  // namespace pelto
