// How the transforms read a source column's storage in their typed loops, with the same
// errors that reading it cell by cell gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/bit_words.h"
#include "core/cancellation.h"
#include "core/column.h"

namespace pelto {

using RowPositions = std::vector<std::uint64_t>;

// Storage to read the non-null rows of `column` from. Only non-null rows are ever read, and
// reading one runs the type test, so an inconsistent column throws the type-inconsistency
// error unless every row of it is null; such a column is never read and reads as a
// stand-in of placeholders, written to `stand_in`.
const ColumnData& storage_of_value_rows(const Column& column, ColumnData& stand_in);

// A copy of `values` in which every null row holds `at_null`.
// Text is copied in blocks, so a long copy stops on request; numbers and bools are copied
// whole, at memory speed.
template <class Vector, class Value>
Vector with_null_rows_set(const Vector& values, const NullMask& mask, const Value& at_null) {
  Vector result;
  if constexpr (std::is_trivially_copyable_v<typename Vector::value_type>) {
    result = values;
  } else {
    constexpr std::uint64_t kCopiedRows = kRowsBetweenChecks * 16;  // a copy is quick per row
    result.reserve(values.size());
    for_each_block(
        values.size(),
        [&](std::uint64_t begin, std::uint64_t end) {
          result.insert(result.end(), values.begin() + static_cast<std::ptrdiff_t>(begin),
                        values.begin() + static_cast<std::ptrdiff_t>(end));
        },
        kCopiedRows);
  }
  for_each_set_bit(BitReader(mask), [&](std::size_t row) { result[row] = at_null; });
  return result;
}

}  // namespace pelto
