// Row order by key columns: a stable argsort of typed keys, then one gather of every column.
#pragma once

#include <string>
#include <vector>

#include "clean/column_reading.h"
#include "core/frame.h"

namespace pelto {

struct SortKey {
  std::string column;
  bool descending = false;
};

// The row positions in sorted order. Equal keys keep their row order; nulls come last (or
// first) whatever the direction; NaN is above every number; text in byte order, which is code
// point order for UTF-8. UnknownColumn for a name the frame does not hold.
RowPositions sort_order(const Frame& frame, const std::vector<SortKey>& keys, bool nulls_last);

Frame sort_rows(const Frame& frame, const std::vector<SortKey>& keys, bool nulls_last);

}  // namespace pelto
