// The storage of a column: one vector per value type, paired one to one with DType.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/cell_value.h"
#include "core/dtype.h"

namespace pelto {

using StringVector = std::vector<std::string>;
using Int64Vector = std::vector<std::int64_t>;
using Float64Vector = std::vector<double>;
using BoolVector = std::vector<bool>;  // bit-packed
using NullMask = std::vector<bool>;    // bit-packed; true marks a null row

// Alternatives in DType order shifted by one: index 0 (nothing) belongs to NULL_TYPE.
using ColumnData = std::variant<NoValue, StringVector, Int64Vector, Float64Vector, BoolVector>;

// The storage alternative index paired with a type; NULL_TYPE and invalid tags get 0.
constexpr std::size_t storage_index(DType type) {
  switch (type) {
    case DType::STRING:
      return 1;
    case DType::INT64:
      return 2;
    case DType::FLOAT64:
      return 3;
    case DType::BOOL:
      return 4;
    default:
      return 0;
  }
}

// An empty storage of the alternative paired with `type`.
ColumnData empty_storage(DType type);

// Number of value slots held by the storage; 0 for the nothing alternative.
std::size_t storage_size(const ColumnData& data);

// Whether the slot of every null row holds the placeholder that appending a null stores
// (the empty string, 0, +0.0, false). Reads only the null rows; storage of another length
// than the mask, and the nothing alternative, have no slots to check.
bool null_slots_are_placeholders(const ColumnData& data, const NullMask& mask);

}  // namespace pelto
