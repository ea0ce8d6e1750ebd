// Conversions of a cell value to each column type, as appending to a column applies them.
#pragma once

#include <cstdint>
#include <string>

#include "core/cell_value.h"

namespace pelto {

// Truncates toward zero; NaN, the infinities and out-of-range values give INT64_MIN.
std::int64_t int64_from_double(double value);

// Each returns the fallback of its type (0, 0.0, false, "") for the null alternative;
// text never converts to a number or a bool.
std::int64_t cell_to_int64(const CellValue& value);
double cell_to_float64(const CellValue& value);
bool cell_to_bool(const CellValue& value);
// The value text of the cell.
std::string cell_to_string(const CellValue& value);

}  // namespace pelto
