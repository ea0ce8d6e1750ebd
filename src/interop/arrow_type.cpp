// Format strings of the Arrow C data interface: one or a few characters, some with
// parameters after a colon ("tsu:UTC", "d:10,2", "w:16").
#include "interop/arrow_type.h"

#include <charconv>
#include <utility>

namespace pelto {

namespace {

struct Simple {
  std::string_view format;
  ArrowKind kind;
};

// Formats without parameters, matched as whole strings before the prefixed forms are tried.
constexpr Simple kSimpleFormats[] = {
    {"c", ArrowKind::INT8},         {"C", ArrowKind::UINT8},    {"s", ArrowKind::INT16},
    {"S", ArrowKind::UINT16},       {"i", ArrowKind::INT32},    {"I", ArrowKind::UINT32},
    {"l", ArrowKind::INT64},        {"L", ArrowKind::UINT64},   {"e", ArrowKind::FLOAT16},
    {"f", ArrowKind::FLOAT32},      {"g", ArrowKind::FLOAT64},  {"b", ArrowKind::BOOL},
    {"n", ArrowKind::NUL},          {"u", ArrowKind::UTF8},     {"U", ArrowKind::LARGE_UTF8},
    {"vu", ArrowKind::UTF8_VIEW},   {"z", ArrowKind::BINARY},   {"Z", ArrowKind::LARGE_BINARY},
    {"vz", ArrowKind::BINARY_VIEW}, {"tdD", ArrowKind::DATE32}, {"tdm", ArrowKind::DATE64},
};

// The caller has already limited the unit to s, m, u or n, so the default case stands for
// nanoseconds.
std::int64_t units_per_second(char unit) {
  switch (unit) {
    case 's':
      return 1;
    case 'm':
      return 1000;
    case 'u':
      return 1000000;
    default:
      return 1000000000;
  }
}

// Reads the leading digits and ignores what follows them. A text that does not start with a number
// leaves the value at 0, with no error reported.
int to_int(std::string_view text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::string_view unit_name(std::int64_t per_second) {
  switch (per_second) {
    case 1:
      return "s";
    case 1000:
      return "ms";
    case 1000000:
      return "us";
    default:
      return "ns";
  }
}

}  // namespace

// Does not fail on an unknown format: the kind stays OTHER and the format string is kept, so that
// describe_arrow_type can still name it in a message.
ArrowType parse_arrow_format(std::string_view format) {
  ArrowType type;
  type.format = std::string(format);
  for (const Simple& simple : kSimpleFormats) {
    if (format == simple.format) {
      type.kind = simple.kind;
      return type;
    }
  }
  // The size test comes first because format[2] and format[3] are read after it. "tsu:UTC" gives
  // 1000000 units per second and timezone "UTC"; "tss:" is just long enough and leaves the
  // timezone empty, meaning naive.
  if (format.size() >= 4 && format.starts_with("ts") && format[3] == ':' &&
      std::string_view("smun").find(format[2]) != std::string_view::npos) {
    type.kind = ArrowKind::TIMESTAMP;
    type.units_per_second = units_per_second(format[2]);
    type.timezone = std::string(format.substr(4));
  } else if (format.starts_with("w:")) {
    type.kind = ArrowKind::FIXED_BINARY;
    type.byte_width = to_int(format.substr(2));
  } else if (format.starts_with("d:")) {
    // "d:precision,scale" or "d:precision,scale,bitwidth"; only 128-bit decimals are read.
    const std::string_view rest = format.substr(2);
    const auto comma = rest.find(',');
    // Without a first comma, npos + 1 wraps to 0 and this search finds nothing either; the test of
    // comma below then rejects the format.
    const auto second = rest.find(',', comma + 1);
    // "10,2" has no second comma and counts as 128 bits. "38,4,256" gives 256, so its kind stays
    // OTHER.
    const int bits = second == std::string_view::npos ? 128 : to_int(rest.substr(second + 1));
    if (comma != std::string_view::npos && bits == 128) {
      type.kind = ArrowKind::DECIMAL128;
      // For "10,2,128" the commas are at 2 and 4, so one character, "2", is read. With no second
      // comma the length is huge and substr cuts it at the end of the text.
      type.scale = to_int(rest.substr(comma + 1, second - comma - 1));
      type.byte_width = 16;
    }
  }
  return type;
}

std::string describe_arrow_type(const ArrowType& type) {
  std::string name;
  // Kinds without a case here keep an empty name and are described by their format alone, such as
  // "format 'e'".
  switch (type.kind) {
    case ArrowKind::UINT64:
      name = "uint64";
      break;
    case ArrowKind::DATE32:
      name = "date32";
      break;
    case ArrowKind::DATE64:
      name = "date64";
      break;
    case ArrowKind::TIMESTAMP:
      name = "timestamp[" + std::string(unit_name(type.units_per_second)) +
             (type.timezone.empty() ? "" : ", tz=" + type.timezone) + "]";
      break;
    case ArrowKind::DECIMAL128:
      name = "decimal128";
      break;
    case ArrowKind::BINARY:
    case ArrowKind::LARGE_BINARY:
    case ArrowKind::BINARY_VIEW:
    case ArrowKind::FIXED_BINARY:
      name = "binary";
      break;
    default:
      // In the Arrow C data interface a leading '+' marks nested types such as lists and structs.
      if (type.format.starts_with("+")) name = "nested";
      break;
  }
  const std::string quoted = "format '" + type.format + "'";
  // A uint64 column reads "uint64 (format 'L')".
  return name.empty() ? quoted : name + " (" + quoted + ")";
}

// Goes by the logical type: dates and timestamps answer false although Arrow stores them as
// integers.
bool is_integer_kind(ArrowKind kind) {
  switch (kind) {
    case ArrowKind::INT8:
    case ArrowKind::UINT8:
    case ArrowKind::INT16:
    case ArrowKind::UINT16:
    case ArrowKind::INT32:
    case ArrowKind::UINT32:
    case ArrowKind::INT64:
    case ArrowKind::UINT64:
      return true;
    default:
      return false;
  }
}

}  // namespace pelto
