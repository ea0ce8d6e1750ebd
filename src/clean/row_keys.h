// Row keys for finding duplicate rows across frames: the bytes of a row's cells, written so
// that two rows get equal keys exactly when drop_duplicates takes them for the same row.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame.h"

namespace pelto {

// The distinct rows of one frame over the named columns (all columns when `subset` is
// absent), in order of first appearance. Per group of equal rows: its first row (its last
// with `keep_last`), how many rows it holds, and that row's key with the key's hash.
//
// Each cell of a key writes a tag (null, or its type) and then its value self-delimited:
// strings with their length, numbers as their eight bytes, with every NaN of one sign written
// alike. So a null equals only a null, strings compare byte for byte, doubles by value except
// that NaNs of one sign are equal and 0.0 differs from -0.0. Throws std::out_of_range
// "Column not found: " for a name the frame lacks.
struct DistinctRows {
  std::vector<std::int64_t> rows;
  std::vector<std::int64_t> counts;
  std::vector<std::int64_t> offsets;  // key i is data[offsets[i], offsets[i + 1])
  std::string data;
  std::vector<std::uint64_t> hashes;  // one per key, of its cells: equal for equal keys
};

DistinctRows distinct_rows(const Frame& frame,
                           const std::optional<std::vector<std::string>>& subset, bool keep_last);

// Rows grouped by equal keys (key i is data[offsets[i], offsets[i + 1]), its hash hashes[i]):
// per distinct key, in order of first appearance, the row holding its smallest place (or its
// largest with `keep_last`), that place, and the sum of the rows' counts. Throws
// std::invalid_argument when the arrays disagree in length or an offset leaves the data.
struct KeyGroups {
  std::vector<std::int64_t> rows;
  std::vector<std::int64_t> places;
  std::vector<std::int64_t> counts;
};

struct KeyRows {
  std::span<const std::int64_t> offsets;
  std::string_view data;
  std::span<const std::uint64_t> hashes;
  std::span<const std::int64_t> places;
  std::span<const std::int64_t> counts;
};

KeyGroups group_keys(const KeyRows& keys, bool keep_last);

}  // namespace pelto
