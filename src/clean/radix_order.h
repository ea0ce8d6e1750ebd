// Stable row orders without comparisons: by small integer buckets (a counting sort) and by
// int64 keys (a counting sort over a small range, else an LSD radix sort). Null rows go
// before or after every valued row, in row order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "clean/column_reading.h"
#include "core/bit_words.h"
#include "core/fresh_storage.h"

namespace pelto {

// The place in sorted order of each row, ordered by bucket_of(row), a value below `buckets`
// for every row not is_null(row); equal buckets keep their row order. Two passes: counts,
// then each row's place, written in row order.
template <class IsNull, class Bucket>
RowPositions counting_places(std::size_t rows, const IsNull& is_null, std::size_t buckets,
                             const Bucket& bucket_of, bool nulls_last) {
  std::vector<std::uint64_t> starts(buckets + 1, 0);
  std::uint64_t null_count = 0;
  for (std::size_t row = 0; row < rows; ++row) {
    if (is_null(row)) {
      ++null_count;
    } else {
      ++starts[bucket_of(row) + 1];
    }
  }
  std::uint64_t next_null = nulls_last ? rows - null_count : 0;
  starts[0] = nulls_last ? 0 : null_count;
  for (std::size_t b = 1; b <= buckets; ++b) starts[b] += starts[b - 1];
  RowPositions places = fresh_vector<std::uint64_t>(rows);
  for (std::size_t row = 0; row < rows; ++row) {
    places[row] = is_null(row) ? next_null++ : starts[bucket_of(row)]++;
  }
  return places;
}

// The rows in sorted order, from each row's place.
RowPositions order_of_places(const RowPositions& places);

// int64_order's places, when the values span few enough keys for a counting sort.
std::optional<RowPositions> int64_places(std::span<const std::int64_t> values,
                                         const BitReader& nulls, bool descending, bool nulls_last);

// The rows by their int64 values, ascending or descending; equal values keep their order.
RowPositions int64_order(std::span<const std::int64_t> values, const BitReader& nulls,
                         bool descending, bool nulls_last);

}  // namespace pelto
