// Value parsing with plain-decimal fast paths and the C library behind them.
#include "csv/read/value_parsing.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "csv/read/c_text.h"
#include "csv/read/decimal_text.h"
#include "csv/read/type_inference.h"
#include "text/bool_text.h"

namespace pelto {

bool parse_int64_by_c_library(std::string_view text, std::int64_t& value) {
  return with_c_string(text, [&value](const char* c_text) {
    char* stop = nullptr;
    errno = 0;
    const long long result = std::strtoll(c_text, &stop, 10);
    if (stop == c_text || errno == ERANGE) return false;
    value = result;
    return true;
  });
}

bool parse_float64_by_c_library(std::string_view text, double& value) {
  return with_c_string(text, [&value](const char* c_text) {
    char* stop = nullptr;
    errno = 0;
    const double result = std::strtod(c_text, &stop);
    // Range errors also flag subnormal and underflowing results; only an overflow loses the
    // value.
    if (stop == c_text || (errno == ERANGE && std::isinf(result))) return false;
    value = result;
    return true;
  });
}

CellValue parse_field_value(std::string_view text, DType type) {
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
      return is_true_text(text);
    default:
      return NoValue{};
  }
}

}  // namespace pelto
