// Row selection over the table's value columns (int64, float64, bool, all-null): typed loops
// into fresh storage, null bits built a word at a time. Null rows get their type's
// placeholder, as the module's gathers give them, so a selected column equals the module's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/bit_words.h"
#include "core/column.h"

namespace pelto {

// The rows whose bit is set in `kept` (one bit per row of the column), in order; `kept_rows`
// is the number of set bits.
Column filter_values(const Column& column, std::span<const BitWord> kept, std::uint64_t kept_rows);

// The listed rows, in list order (repeats allowed). Rows must lie inside the column.
Column take_values(const Column& column, std::span<const std::uint64_t> rows);

}  // namespace pelto
