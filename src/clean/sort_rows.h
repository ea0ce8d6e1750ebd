// Row order by key columns: a stable argsort of typed keys, then one gather of every column.
#pragma once

#include <string>
#include <vector>

#include "clean/any_column.h"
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
// The sort of `rows` rows by `columns`, one per key, as sort_order says: each row's place
// where one key is ordered by a counting sort, else the rows in order.
struct RowOrder {
  RowPositions rows;
  bool are_places = false;
};
RowOrder row_order(std::uint64_t rows, const std::vector<AnyColumn>& columns,
                   const std::vector<SortKey>& keys, bool nulls_last);

RowPositions sort_order(const Frame& frame, const std::vector<SortKey>& keys, bool nulls_last);

Frame sort_rows(const Frame& frame, const std::vector<SortKey>& keys, bool nulls_last);

}  // namespace pelto
