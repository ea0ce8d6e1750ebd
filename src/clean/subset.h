// Column subsets of the cleaning transforms: absent means every column, empty means none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/frame.h"

namespace pelto {

using Subset = std::optional<std::vector<std::string>>;
using ColumnPositions = std::vector<std::uint64_t>;

// Positions of the subset's names in list order (position_of(name) each), repeats kept;
// every one of `columns` positions when the subset is absent.
template <class PositionOf>
ColumnPositions subset_positions(std::uint64_t columns, const Subset& subset,
                                 const PositionOf& position_of) {
  ColumnPositions positions;
  if (!subset) {
    positions.resize(columns);
    for (std::uint64_t i = 0; i < positions.size(); ++i) positions[i] = i;
    return positions;
  }
  positions.reserve(subset->size());
  for (const auto& name : *subset) positions.push_back(position_of(name));
  return positions;
}

// Positions of the subset's names in list order, repeats kept. The first name the frame
// does not hold throws std::out_of_range "Column not found: <name>".
ColumnPositions resolve_subset(const Frame& frame, const Subset& subset);

// One flag per column of the frame: whether its position is among `positions`.
std::vector<bool> selection_flags(const Frame& frame, const ColumnPositions& positions);

// The listed columns once each, in first-listed order: a repeat decides nothing new.
std::vector<const Column*> distinct_columns(const Frame& frame, const ColumnPositions& positions);

}  // namespace pelto
