// drop_duplicates: keep the first, the last or none of each group of equal rows.
#pragma once

#include <string>

#include "clean/row_identity.h"
#include "clean/subset.h"
#include "clean/take_rows.h"
#include "core/frame.h"

namespace pelto {

inline constexpr const char* kKeepInvalid = "keep must be 'first', 'last', or 'none'";

enum class Keep { FIRST, LAST, NONE };

// The policy a keep text names; std::invalid_argument kKeepInvalid for any other text.
Keep keep_policy(const std::string& keep);

// The rows a policy keeps of each group of rows the identity holds equal, ascending.
RowPositions kept_rows(const RowIdentity& identity, std::uint64_t row_count, Keep keep);

// Rows are equal when their cells in the subset's columns are (see row_identity.h); every
// column of a kept row is kept, and kept rows stay in ascending order. keep is "first",
// "last" or "none" (exact), checked after the subset is resolved. The row count is the first
// column's length; a subset column shorter than that throws "Column index out of range".
Frame drop_duplicates(const Frame& frame, const Subset& subset, const std::string& keep);

// drop_duplicates where `doubles` says how float64 cells compare (row_identity.h).
Frame drop_duplicate_rows(const Frame& frame, const Subset& subset, const std::string& keep,
                          DoubleEquality doubles);

}  // namespace pelto
