// Resolving column subsets into positions.
#include "clean/subset.h"

#include <algorithm>

namespace pelto {

// Turns an optional list of column names into positions, which the other functions turn into flags
// or column pointers. No list means every column, while an empty list selects none. Named
// positions keep the caller's order and repeats.
ColumnPositions resolve_subset(const Frame& frame, const Subset& subset) {
  ColumnPositions positions;
  if (!subset) {
    positions.resize(frame.num_cols());
    for (std::uint64_t i = 0; i < positions.size(); ++i) positions[i] = i;
    return positions;
  }
  positions.reserve(subset->size());
  for (const auto& name : *subset) positions.push_back(frame.column_index(name));
  return positions;
}

// Holds one flag per frame column, so repeated positions collapse and their order is lost.
std::vector<bool> selection_flags(const Frame& frame, const ColumnPositions& positions) {
  std::vector<bool> selected(frame.num_cols(), false);
  for (const auto position : positions) selected[position] = true;
  return selected;
}

std::vector<const Column*> distinct_columns(const Frame& frame, const ColumnPositions& positions) {
  std::vector<const Column*> columns;
  for (const auto position : positions) {
    const Column* column = &frame.column(position);
    // Compares addresses, not contents: two columns with equal values both stay.
    if (std::find(columns.begin(), columns.end(), column) == columns.end()) {
      columns.push_back(column);
    }
  }
  return columns;
}

}  // namespace pelto
