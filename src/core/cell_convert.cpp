// Conversions of a cell value to each column type.
#include "core/cell_convert.h"

#include <cmath>

#include "core/overloaded.h"

namespace pelto {

std::int64_t int64_from_double(double value) {
  // [-2^63, 2^63) is exactly the range whose truncation fits; NaN fails both tests.
  if (value >= -0x1p63 && value < 0x1p63) return static_cast<std::int64_t>(value);
  return INT64_MIN;
}

std::int64_t cell_to_int64(const CellValue& value) {
  return std::visit(Overloaded{
                        [](std::int64_t number) { return number; },
                        [](double number) { return int64_from_double(number); },
                        [](bool flag) { return std::int64_t{flag ? 1 : 0}; },
                        [](const auto&) { return std::int64_t{0}; },  // null, text
                    },
                    value);
}

double cell_to_float64(const CellValue& value) {
  return std::visit(
      Overloaded{
          [](std::int64_t number) { return static_cast<double>(number); },
          [](double number) { return number; }, [](bool flag) { return flag ? 1.0 : 0.0; },
          [](const auto&) { return 0.0; },  // null, text
      },
      value);
}

bool cell_to_bool(const CellValue& value) {
  return std::visit(
      Overloaded{
          [](std::int64_t number) { return number != 0; },
          [](double number) { return number != 0.0; },  // NaN is true, -0.0 false
          [](bool flag) { return flag; }, [](const auto&) { return false; },  // null, text
      },
      value);
}

std::string cell_to_string(const CellValue& value) {
  return value_text(value);
}

}  // namespace pelto
