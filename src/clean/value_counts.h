// How often each value of a column occurs.
#pragma once

#include <string>

#include "core/frame.h"

namespace pelto {

// A frame of the column's distinct values and `count_name`, an int64 count: most frequent
// first, equally frequent ones in order of first appearance; nulls count as one value. With a
// `first_name`, a third int64 column holds each value's first row (to merge counts of parts).
Frame value_counts(const Frame& frame, const std::string& column, const std::string& count_name,
                   const std::string& first_name = "");

}  // namespace pelto
