// Rows moved to given places: the other side of take_rows, for a permutation known as each
// row's destination (a counting sort gives that first).
#pragma once

#include "clean/column_reading.h"
#include "core/frame.h"

namespace pelto {

// Every column with row r at places[r]; `places` is a permutation of 0 .. num_rows() - 1. A
// null row keeps its null and stores its type's placeholder.
Frame place_rows(const Frame& frame, const RowPositions& places);

}  // namespace pelto
