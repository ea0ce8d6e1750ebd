// Field texts to values of a given column type.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/cell_value.h"
#include "core/dtype.h"
#include "csv/read/decimal_text.h"

namespace pelto {

// std::stoll rules: leading whitespace and a sign, digits, anything after them ignored.
// False (a null) when no digit is read or the number is outside the 64-bit range.
// `value` changes only on success.
inline bool parse_int64_text(std::string_view text, std::int64_t& value);
bool parse_int64_by_c_library(std::string_view text, std::int64_t& value);

// std::stod rules, trailing bytes ignored; false (a null) when no number is read or the value
// overflows. A subnormal result, which the C library flags as a range error, keeps its value.
inline bool parse_float64_text(std::string_view text, double& value);
bool parse_float64_by_c_library(std::string_view text, double& value);

// The cell value of a field text under `type`; the empty text and failed numeric conversions
// give the null alternative, and so does NULL_TYPE or any invalid type.
CellValue parse_field_value(std::string_view text, DType type);

inline bool parse_int64_text(std::string_view text, std::int64_t& value) {
  return plain_int64(text, value) || parse_int64_by_c_library(text, value);
}

inline bool parse_float64_text(std::string_view text, double& value) {
  return plain_double(text, value) || parse_float64_by_c_library(text, value);
}

}  // namespace pelto
