// How often each value of a column occurs.
#pragma once

#include <string>

#include "clean/any_column.h"
#include "clean/column_reading.h"
#include "core/frame.h"

namespace pelto {

// A column's distinct values, most frequent first, equally frequent ones in order of first
// appearance, nulls one value: each one's first row and count.
struct ValueCounts {
  RowPositions firsts;
  Int64Vector counts;
};
ValueCounts count_values(const AnyColumn& column);

// A frame of the column's distinct values and `count_name`, an int64 count: most frequent
// first, equally frequent ones in order of first appearance; nulls count as one value. With a
// `first_name`, a third int64 column holds each value's first row (to merge counts of parts).
Frame value_counts(const Frame& frame, const std::string& column, const std::string& count_name,
                   const std::string& first_name = "");

}  // namespace pelto
