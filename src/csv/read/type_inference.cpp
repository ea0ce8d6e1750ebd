// Type inference of field texts.
#include "csv/read/type_inference.h"

#include <cerrno>
#include <cstdlib>

#include "csv/read/c_text.h"
#include "csv/read/decimal_text.h"
#include "text/bool_text.h"

namespace pelto {

DType infer_field_type_by_c_library(std::string_view text) {
  if (text.empty()) return DType::NULL_TYPE;
  if (is_bool_text(text)) return DType::BOOL;
  return with_c_string(text, [](const char* c_text) {
    char* stop = nullptr;
    errno = 0;
    std::strtoll(c_text, &stop, 10);
    if (stop != c_text && *stop == '\0' && errno != ERANGE) return DType::INT64;
    std::strtod(c_text, &stop);
    if (stop != c_text && *stop == '\0') return DType::FLOAT64;
    return DType::STRING;
  });
}

DType infer_non_decimal_type(std::string_view text) {
  if (is_bool_text(text)) return DType::BOOL;
  if (!may_start_number(text.front())) return DType::STRING;
  return infer_field_type_by_c_library(text);
}
}  // namespace pelto
