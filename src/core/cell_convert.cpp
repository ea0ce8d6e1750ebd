// Conversions of a cell value to each column type.
#include "core/cell_convert.h"

#include <cmath>

namespace pelto {

std::int64_t int64_from_double(double value) {
  // [-2^63, 2^63) is exactly the range whose truncation fits; NaN fails both tests.
  if (value >= -0x1p63 && value < 0x1p63) return static_cast<std::int64_t>(value);
  return INT64_MIN;
}

std::int64_t cell_to_int64(const CellValue& value) {
  switch (value.index()) {
    case CELL_INT64:
      return std::get<std::int64_t>(value);
    case CELL_FLOAT64:
      return int64_from_double(std::get<double>(value));
    case CELL_BOOL:
      return std::get<bool>(value) ? 1 : 0;
    default:
      return 0;
  }
}

double cell_to_float64(const CellValue& value) {
  switch (value.index()) {
    case CELL_INT64:
      return static_cast<double>(std::get<std::int64_t>(value));
    case CELL_FLOAT64:
      return std::get<double>(value);
    case CELL_BOOL:
      return std::get<bool>(value) ? 1.0 : 0.0;
    default:
      return 0.0;
  }
}

bool cell_to_bool(const CellValue& value) {
  switch (value.index()) {
    case CELL_INT64:
      return std::get<std::int64_t>(value) != 0;
    case CELL_FLOAT64:
      return std::get<double>(value) != 0.0;  // NaN is true, -0.0 false
    case CELL_BOOL:
      return std::get<bool>(value);
    default:
      return false;
  }
}

std::string cell_to_string(const CellValue& value) {
  return value_text(value);
}

}  // namespace pelto
