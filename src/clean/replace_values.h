// replace_values: exact values of named columns replaced by other values or by nulls.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/frame.h"
#include "kernels/replace_texts.h"

namespace pelto {

// Pairs of (from, to) cells for one column; both of the column's own cell alternative or the
// null. A null `from` replaces the nulls; a null `to` makes nulls.
using ValuePairs = std::vector<std::pair<CellValue, CellValue>>;
struct ColumnReplacements {
  std::string column;
  ValuePairs pairs;
};

// Every cell equal to a `from` (floats compared by value, NaN matching NaN) takes its `to`.
// A column in which nothing changes is shared; a name listed twice is replaced once, with its
// first list. UnknownColumn for the first unknown name; std::invalid_argument for a cell of
// another type than its column.
Frame replace_values(const Frame& frame, const std::vector<ColumnReplacements>& replacements);

// One column's replacements as replace_values makes them; the column itself when nothing
// changes.
Column replace_column_values(const Column& source, const ValuePairs& pairs);

// std::invalid_argument "column 'x' is int64; cannot replace with 'a'" for a cell of another
// type than the column's.
void check_replacement_cells(const std::string& column, DType type, const ValuePairs& pairs);

// Text pairs as the text kernel's replacements; they view the pairs' texts.
TextSwaps text_swaps(const ValuePairs& pairs);

}  // namespace pelto
