// A run of whole data records in memory, and a walk over the runs that make up a file's data:
// what the column passes read and what a file's chunks hand them.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "csv/record_walker.h"

namespace pelto {

// The data records of `data`, from `start` to its end.
struct DataRegion {
  std::string_view data;
  std::size_t start;
  const SpecialBytes& special;
};

// Calls its argument with consecutive regions of whole records that together make up the
// data, in order; each call of the walk goes over all of them again.
using RegionWalk = std::function<void(const std::function<void(const DataRegion&)>&)>;

}  // namespace pelto
