// Text columns one after the other, as one column: the pieces of a table read in byte ranges.
#pragma once

#include <span>

#include "table/text_column.h"

namespace pelto {

// The pieces' rows in order. Every piece's blocks are kept as they are, each piece's block
// indexes moved past those of the pieces before it: views are copied, bytes never are.
// Throws std::length_error when the joined blocks are more than a view can index.
TextColumn join_text_columns(std::span<const TextColumn> pieces);

// A column of `rows` nulls.
TextColumn null_text_column(std::uint64_t rows);

}  // namespace pelto
