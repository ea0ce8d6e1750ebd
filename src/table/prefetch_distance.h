// How far ahead a random take fetches: the rows of a permutation land in memory far apart, and
// a view or value fetched this many rows early has arrived by the time it is copied (measured
// on 1 M rows: 16 rows ahead left the copies stalling; 128 and 256 ran alike).
#pragma once

#include <cstddef>

namespace pelto {

inline constexpr std::size_t kPrefetchRows = 128;

}  // namespace pelto
