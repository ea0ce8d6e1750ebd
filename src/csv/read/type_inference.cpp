// Type inference of field texts.
#include "csv/read/type_inference.h"

#include "csv/read/c_text.h"
#include "csv/read/decimal_text.h"
#include "text/bool_text.h"
#include "text/c_library_numbers.h"

namespace pelto {

// Each test needs the whole text: for "1e5" strtoll stops at the "e", so read_all fails and
// strtod, which takes all of it, gives FLOAT64.
DType infer_field_type_by_c_library(std::string_view text) {
  if (text.empty()) return DType::NULL_TYPE;
  if (is_bool_text(text)) return DType::BOOL;
  return with_c_string(text, [](const char* c_text) {
    const CLibraryRead<std::int64_t> integer = strtoll_read(c_text);
    if (integer.read_all(c_text) && !integer.out_of_range) return DType::INT64;
    // Overflow and underflow are not tested for a double.
    if (strtod_read(c_text).read_all(c_text)) return DType::FLOAT64;
    return DType::STRING;
  });
}

DType infer_non_decimal_type(std::string_view text) {
  if (is_bool_text(text)) return DType::BOOL;
  // front() needs a non-empty text, which infer_field_type ensures by returning NULL_TYPE first. A
  // text turned away here is STRING without a C library conversion.
  if (!may_start_number(text.front())) return DType::STRING;
  return infer_field_type_by_c_library(text);
}
}  // namespace pelto
