// Row selection: a new frame holding listed rows of every column.
#pragma once

#include "clean/column_reading.h"
#include "core/frame.h"

namespace pelto {

// Every column holds the listed rows, in list order (repeats allowed). A null row keeps its
// null and stores its type's placeholder; every row of a NULL_TYPE column comes out null.
// Throws "Column index out of range" when a row lies past a column's end and the
// type-inconsistency error for an inconsistent column, for any non-empty list.
Frame take_rows(const Frame& frame, const RowPositions& rows);

// take_rows of rows 0, 1, ..., num_rows() - 1, with the columns it would rebuild unchanged
// shared rather than copied.
Frame take_all_rows(const Frame& frame);

}  // namespace pelto
