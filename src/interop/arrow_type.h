// Arrow format strings read into the few facts the importer needs, and their readable names.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pelto {

// Refusal of an Arrow type (or value) that a frame cannot hold without loss; Python sees a
// TypeError.
class ArrowTypeError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

enum class ArrowKind {
  INT8,
  UINT8,
  INT16,
  UINT16,
  INT32,
  UINT32,
  INT64,
  UINT64,
  FLOAT16,
  FLOAT32,
  FLOAT64,
  BOOL,
  NUL,
  UTF8,
  LARGE_UTF8,
  UTF8_VIEW,
  BINARY,
  LARGE_BINARY,
  BINARY_VIEW,
  FIXED_BINARY,
  DATE32,
  DATE64,
  TIMESTAMP,
  DECIMAL128,
  OTHER,
};

struct ArrowType {
  ArrowKind kind = ArrowKind::OTHER;
  std::string format;
  std::int64_t units_per_second = 1;  // timestamps
  int scale = 0;                      // decimals
  int byte_width = 0;                 // fixed-size binary, decimals
  std::string timezone;               // timestamps; empty when naive
};

ArrowType parse_arrow_format(std::string_view format);

// A readable name such as "timestamp[us, tz=UTC]", with the format string beside it.
std::string describe_arrow_type(const ArrowType& type);

bool is_integer_kind(ArrowKind kind);

}  // namespace pelto
