// The column type tag and its text names.
#pragma once

#include <cstdint>
#include <string>

namespace pelto {

// Scoped so that Python sees a strict enumeration: DType.INT64 == 1 is False.
enum class DType : std::int32_t {
  STRING = 0,
  INT64 = 1,
  FLOAT64 = 2,
  BOOL = 3,
  NULL_TYPE = 4,
};

// "string", "int64", "float64", "bool", "null"; "unknown" for any other value.
std::string dtype_name(DType type);

// True for the five enumerators, false for any other value a caller forged.
constexpr bool is_valid_dtype(DType type) {
  const auto value = static_cast<std::int32_t>(type);
  return value >= 0 && value <= 4;
}

}  // namespace pelto
