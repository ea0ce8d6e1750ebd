// replace_values: exact values of named columns replaced by other values or by nulls.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/frame.h"

namespace pelto {

// Pairs of (from, to) cells for one column; both of the column's own cell alternative or the
// null. A null `from` replaces the nulls; a null `to` makes nulls.
struct ColumnReplacements {
  std::string column;
  std::vector<std::pair<CellValue, CellValue>> pairs;
};

// Every cell equal to a `from` (floats compared by value, NaN matching NaN) takes its `to`.
// A column in which nothing changes is shared; a name listed twice is replaced once, with its
// first list. UnknownColumn for the first unknown name; std::invalid_argument for a cell of
// another type than its column.
Frame replace_values(const Frame& frame, const std::vector<ColumnReplacements>& replacements);

}  // namespace pelto
