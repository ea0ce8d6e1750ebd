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

namespace pelto::native {

struct RowKeys {
  std::vector<std::int64_t> offsets;  // key i is data[offsets[i], offsets[i + 1])
  std::string data;
  std::vector<std::uint64_t> hashes;  // one per key, the same for equal keys
};

// The keys of every row over the named columns (all columns when `subset` is absent). Each
// cell writes a tag (null, or its type) and then its value self-delimited: strings with their
// length, numbers as their eight bytes, with every NaN of one sign written alike. So a null
// equals only a null, strings compare byte for byte, doubles by value except that NaNs of one
// sign are equal and 0.0 differs from -0.0. Throws std::out_of_range "Column not found: "
// for a name the frame lacks.
RowKeys row_keys(const Frame& frame, const std::optional<std::vector<std::string>>& subset);

}  // namespace pelto::native

namespace pelto::native {

// Rows grouped by equal keys (key i is data[offsets[i], offsets[i + 1])): per distinct key,
// in order of first appearance, the row holding its smallest place (or its largest with
// `keep_last`), that place, and the sum of the rows' counts.
struct KeyGroups {
  std::vector<std::int64_t> rows;
  std::vector<std::int64_t> places;
  std::vector<std::int64_t> counts;
};

KeyGroups group_keys(std::span<const std::int64_t> offsets, std::string_view data,
                     std::span<const std::int64_t> places, std::span<const std::int64_t> counts,
                     bool keep_last);

}  // namespace pelto::native
