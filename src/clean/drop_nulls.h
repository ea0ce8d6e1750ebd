// drop_nulls: remove every row with a null in any tested column.
#pragma once

#include "clean/subset.h"
#include "core/frame.h"

namespace pelto {

// Rows stay in their order. The row count is the first column's length. A tested column
// shorter than that is tested row by row, in subset order, stopping at the first null, so
// it fails with "Column index out of range" only for a row no earlier column already drops;
// rows of longer columns past the row count belong to no row and are left out.
Frame drop_nulls(const Frame& frame, const Subset& subset);

}  // namespace pelto
