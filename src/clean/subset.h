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

// Positions of the subset's names in list order, repeats kept. The first name the frame
// does not hold throws std::out_of_range "Column not found: <name>".
ColumnPositions resolve_subset(const Frame& frame, const Subset& subset);

// One flag per column of the frame: whether its position is among `positions`.
std::vector<bool> selection_flags(const Frame& frame, const ColumnPositions& positions);

// The listed columns once each, in first-listed order: a repeat decides nothing new.
std::vector<const Column*> distinct_columns(const Frame& frame, const ColumnPositions& positions);

}  // namespace pelto
