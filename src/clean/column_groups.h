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
  if constexpr (std::is_same_v<Cells, TextColumnCells>) {
    // Short texts compare as their views (see same_view_bytes), with no call per row.
    const TextView* views = cells.column().views().data();
    return group_values(
        nulls, nulls.size(), [&cells](std::uint64_t row) { return text_hash(cells.text(row)); },
        [&cells, views](std::uint64_t a, std::uint64_t b) {
          if (views[a].is_inline()) return same_view_bytes(views[a], views[b]);
          return cells.text(a) == cells.text(b);
        });
  }
  return group_values(
      nulls, nulls.size(), [&cells](std::uint64_t row) { return text_hash(cells.text(row)); },
      [&cells](std::uint64_t a, std::uint64_t b) { return cells.text(a) == cells.text(b); });
}

// The non-null values' groups, ordered by first row.
ValueGroups group_column(const Column& column);

}  // namespace pelto
