// Row selection by a mask, by a bool column, or by a range of positions (head and tail).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/bit_words.h"
#include "core/frame.h"

namespace pelto {

// The rows whose mask entry is true, in order. The mask must hold one entry per row:
// std::invalid_argument "filter mask has 3 values for a table of 5 rows" otherwise.
Frame filter_rows(const Frame& frame, std::span<const bool> mask);
// The mask length test of every filter: the std::invalid_argument above.
void check_filter_mask(std::size_t mask_size, std::uint64_t rows);

// The rows whose bit is set (one bit per row), in order; when every row stays, the columns
// are shared.
Frame take_set_rows(const Frame& frame, std::span<const BitWord> kept);

// The rows whose value in the bool column `name` is true; a null keeps no row. UnknownColumn
// for a name the frame does not hold, std::invalid_argument for a column of another type.
Frame filter_by_column(const Frame& frame, const std::string& name);

// Rows [start, stop), both clamped to the row count, so head(10) of a shorter table is the
// whole table and a range past the end is empty rather than an error.
Frame take_range(const Frame& frame, std::uint64_t start, std::uint64_t stop);

}  // namespace pelto
