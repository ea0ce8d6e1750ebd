// The distinct values of one column with their counts, for the profile and value counts.
#pragma once

#include "clean/text_hash.h"
#include "clean/value_groups.h"
#include "core/column.h"
#include "kernels/text_cells.h"

namespace pelto {

// The non-null texts' groups, ordered by first row; `nulls` has a bit per row, set for a null.
template <TextCells Cells>
ValueGroups group_texts(const Cells& cells, const BitReader& nulls) {
  return group_values(
      nulls, nulls.size(), [&cells](std::uint64_t row) { return text_hash(cells.text(row)); },
      [&cells](std::uint64_t a, std::uint64_t b) { return cells.text(a) == cells.text(b); });
}

// The non-null values' groups, ordered by first row.
ValueGroups group_column(const Column& column);

}  // namespace pelto
