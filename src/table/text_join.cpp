// Joining text columns: their block lists end to end, their views rebased onto them.
#include "table/text_join.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace pelto {

namespace {

// The pieces' validity bits end to end; null when no row is null.
std::shared_ptr<const std::vector<BitWord>> joined_validity(std::span<const TextColumn> pieces,
                                                            std::uint64_t rows,
                                                            std::uint64_t nulls) {
  if (nulls == 0) return nullptr;
  std::vector<BitWord> words(word_count(rows), 0);
  std::uint64_t at = 0;
  for (const TextColumn& piece : pieces) {
    for (std::uint64_t row = 0; row < piece.size(); ++row, ++at) {
      if (!piece.is_null(row)) words[at / kWordBits] |= BitWord{1} << (at % kWordBits);
    }
  }
  return std::make_shared<const std::vector<BitWord>>(std::move(words));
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
  std::vector<TextView> views;
  views.reserve(rows);
  std::vector<TextBlock> blocks;
  blocks.reserve(block_count);
  for (const TextColumn& piece : pieces) {
    const auto first_block = static_cast<std::int32_t>(blocks.size());
    blocks.insert(blocks.end(), piece.blocks().begin(), piece.blocks().end());
    for (const TextView& view : piece.views()) {
      views.push_back(view.is_inline() || first_block == 0
                          ? view
                          : view.in_other_block(first_block + view.block()));
    }
  }
  auto validity = joined_validity(pieces, rows, nulls);
  return TextColumn(rows == 0 ? nullptr : share_vector(std::move(views)), rows, std::move(blocks),
                    std::move(validity), nulls);
}

TextColumn null_text_column(std::uint64_t rows) {
  std::vector<TextView> views(rows);
  auto validity = std::make_shared<const std::vector<BitWord>>(word_count(rows), 0);
  return TextColumn(rows == 0 ? nullptr : share_vector(std::move(views)), rows, {},
                    std::move(validity), rows);
}

}  // namespace pelto
