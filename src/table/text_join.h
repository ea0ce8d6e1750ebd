// Text columns one after the other, as one column: the pieces of a table read in byte ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "table/text_column.h"

namespace pelto {

// The pieces' rows in order. Every piece's blocks are kept as they are, each piece's block
// indexes moved past those of the pieces before it: views are copied, bytes never are.
// Throws std::length_error when the joined blocks are more than a view can index.
TextColumn join_text_columns(std::span<const TextColumn> pieces);

// join_text_columns done piece by piece, so the pieces of one column are copied on several
// threads: copy_piece may run for different pieces at once, then finish once after all.
class TextJoin {
 public:
  // Throws std::length_error when the joined blocks are more than a view can index.
  explicit TextJoin(std::vector<TextColumn> pieces);
  std::size_t piece_count() const { return pieces_.size(); }
  // Writes piece `i`'s views into its rows of the joined column, rebased onto its blocks.
  void copy_piece(std::size_t i);
  TextColumn finish();

 private:
  std::vector<TextColumn> pieces_;
  std::vector<std::uint64_t> first_rows_;
  std::vector<std::int32_t> first_blocks_;
  std::uint64_t rows_ = 0;
  std::uint64_t nulls_ = 0;
  std::shared_ptr<TextView> views_;
};

// A column of `rows` nulls.
TextColumn null_text_column(std::uint64_t rows);

}  // namespace pelto
