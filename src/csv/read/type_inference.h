// The narrowest column type of a field text, and the join of two types.
#pragma once

#include <string_view>

#include "core/dtype.h"
#include "csv/read/decimal_text.h"

namespace pelto {

// Tests in order: empty -> NULL_TYPE; "true"/"false" in any case -> BOOL; a whole base-10
// strtoll conversion that is in range -> INT64; a whole strtod conversion -> FLOAT64;
// otherwise STRING. An integer too large for 64 bits is FLOAT64, so its value is kept.
inline DType infer_field_type(std::string_view text);

// The type of a non-empty text that is no plain decimal number.
DType infer_non_decimal_type(std::string_view text);

// The same answer computed only with the C library functions: the fallback of the fast path
// above and the yardstick it is tested against.
DType infer_field_type_by_c_library(std::string_view text);

// The join of the lattice NULL_TYPE < {INT64 < FLOAT64, BOOL} < STRING.
inline DType promote(DType a, DType b) {
  if (a == b) return a;
  if (a == DType::NULL_TYPE) return b;
  if (b == DType::NULL_TYPE) return a;
  const bool int_and_float =
      (a == DType::INT64 && b == DType::FLOAT64) || (a == DType::FLOAT64 && b == DType::INT64);
  return int_and_float ? DType::FLOAT64 : DType::STRING;
}

// The type of a text already taken apart by scan_decimal.
inline DType infer_scanned_type(std::string_view text, const DecimalScan& scan) {
  switch (scan.form) {
    case DecimalForm::INTEGER:
      return DType::INT64;
    case DecimalForm::FLOAT:
      return DType::FLOAT64;
    case DecimalForm::NOT_PLAIN:
      break;
  }
  return infer_non_decimal_type(text);
}

inline DType infer_field_type(std::string_view text) {
  if (text.empty()) return DType::NULL_TYPE;
  return infer_scanned_type(text, scan_decimal(text));
}

}  // namespace pelto
