// Resolving column subsets into positions.
#include "clean/subset.h"

#include <algorithm>

namespace pelto {

ColumnPositions resolve_subset(const Frame& frame, const Subset& subset) {
  return subset_positions(frame.num_cols(), subset,
                          [&frame](const std::string& name) { return frame.column_index(name); });
}

std::vector<bool> selection_flags(const Frame& frame, const ColumnPositions& positions) {
  std::vector<bool> selected(frame.num_cols(), false);
  for (const auto position : positions) selected[position] = true;
  return selected;
}

std::vector<const Column*> distinct_columns(const Frame& frame, const ColumnPositions& positions) {
  std::vector<const Column*> columns;
  for (const auto position : positions) {
    const Column* column = &frame.column(position);
    if (std::find(columns.begin(), columns.end(), column) == columns.end()) {
      columns.push_back(column);
    }
  }
  return columns;
}

}  // namespace pelto
