// Value parsing with plain-decimal fast paths and the C library behind them.
#include "csv/read/value_parsing.h"

#include <string>

#include "csv/read/c_text.h"
#include "csv/read/decimal_text.h"
#include "csv/read/type_inference.h"
#include "text/bool_text.h"
#include "text/c_library_numbers.h"

namespace pelto {

bool parse_int64_by_c_library(std::string_view text, std::int64_t& value) {
  return with_c_string(text, [&value](const char* c_text) {
    const CLibraryRead<std::int64_t> read = strtoll_read(c_text);
    // Unlike type inference, this does not ask for read_all: strtoll stops at the "a" of "12abc"
    // and 12 is kept.
    if (!in_range(read)) return false;
    value = read.value;
    return true;
  });
}

bool parse_float64_by_c_library(std::string_view text, double& value) {
  return with_c_string(text, [&value](const char* c_text) {
    const CLibraryRead<double> read = strtod_read(c_text);
    // The range test is not the one for integers, since a tiny result such as 1e-310 must be kept
    // although strtod flags it, while 1e999 overflows and is refused.
    if (!double_in_read_range(read)) return false;
    value = read.value;
    return true;
  });
}

CellValue parse_field_value(std::string_view text, DType type) {
  // Tested before the type, so that an empty field is a null in a STRING column too, not an empty
  // string.
  if (text.empty()) return NoValue{};
  switch (type) {
    case DType::STRING:
      return std::string(text);
    case DType::INT64: {
      std::int64_t value = 0;
      if (parse_int64_text(text, value)) return value;
      return NoValue{};
    }
    case DType::FLOAT64: {
      double value = 0.0;
      if (parse_float64_text(text, value)) return value;
      return NoValue{};
    }
    case DType::BOOL:
      // There is no null for a text that is not a bool: whatever is_true_text turns down becomes
      // false.
      return is_true_text(text);
    default:
      return NoValue{};
  }
}

}  // namespace pelto
