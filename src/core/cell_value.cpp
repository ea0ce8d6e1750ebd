// Text forms of cell values.
#include "core/cell_value.h"

#include <charconv>
#include <cstdio>

namespace pelto {

std::string int64_text(std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string double_text(double value) {
  // Large magnitudes print hundreds of digits, so size the buffer from the first attempt.
  char small[64];
  const int length = std::snprintf(small, sizeof small, "%f", value);
  if (length < static_cast<int>(sizeof small)) return std::string(small, length);
  std::string text(static_cast<std::size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, "%f", value);
  return text;
}

std::string value_text(const CellValue& value) {
  switch (value.index()) {
    case CELL_STRING:
      return std::get<std::string>(value);
    case CELL_INT64:
      return int64_text(std::get<std::int64_t>(value));
    case CELL_FLOAT64:
      return double_text(std::get<double>(value));
    case CELL_BOOL:
      return bool_text(std::get<bool>(value));
    default:
      return {};
  }
}

}  // namespace pelto
