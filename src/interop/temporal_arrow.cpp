// Unit conversions between Arrow's date and timestamp types and the package's days and
// microseconds.
#include "interop/temporal_arrow.h"

#include <limits>

namespace pelto {

namespace {

constexpr std::int64_t kMillisPerDay = 86400000;

// Division in C++ rounds towards zero, so a negative remainder takes one more off. For -1 ms and a
// day's divisor, the quotient 0 becomes -1, the day before 1970; -86400000 has no remainder and
// stays -1. The divisor must be positive.
std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
  return value / divisor - (value % divisor < 0 ? 1 : 0);
}

}  // namespace

std::string temporal_arrow_format(TemporalKind kind) {
  switch (kind) {
    case TemporalKind::DATE:
      return "tdD";
    case TemporalKind::TIMESTAMP:
      return "tsu:";
    default:
      return "tsu:UTC";
  }
}

// Matches on the prefix, so "tsu:" followed by any zone counts, not just UTC.
bool is_temporal_format(const std::string& format) {
  return format == "tdD" || format.starts_with("tsu:");
}

std::optional<TemporalKind> arrow_temporal_kind(const ArrowType& type) {
  switch (type.kind) {
    case ArrowKind::DATE32:
    case ArrowKind::DATE64:
      return TemporalKind::DATE;
    case ArrowKind::TIMESTAMP:
      // A zoned timestamp holds UTC instants, whatever zone it is shown in.
      return type.timezone.empty() ? TemporalKind::TIMESTAMP : TemporalKind::TIMESTAMP_UTC;
    default:
      return std::nullopt;
  }
}

// `offset` counts values, not bytes, and `out` needs room for `length` values. A set bit in
// `nulls` means null, the reverse of an Arrow validity bitmap.
void read_temporal_values(const ArrowType& type, const void* values, std::int64_t offset,
                          std::int64_t length, const std::vector<BitWord>& nulls,
                          const std::string& column, std::int64_t* out) {
  if (type.kind == ArrowKind::DATE32) {
    const auto* days = static_cast<const std::int32_t*>(values) + offset;
    for (std::int64_t i = 0; i < length; ++i) out[i] = days[i];
    return;
  }
  const auto* raw = static_cast<const std::int64_t*>(values) + offset;
  if (type.kind == ArrowKind::DATE64) {
    for (std::int64_t i = 0; i < length; ++i) out[i] = floor_div(raw[i], kMillisPerDay);
    return;
  }
  const std::int64_t per_second = type.units_per_second;
  // Units of a microsecond or finer are divided, which cannot overflow: nanoseconds by 1000, so -1
  // ns becomes -1 us, and microseconds by 1.
  if (per_second >= kMicrosPerSecond) {
    const std::int64_t divisor = per_second / kMicrosPerSecond;
    for (std::int64_t i = 0; i < length; ++i) out[i] = floor_div(raw[i], divisor);
    return;
  }
  const std::int64_t factor = kMicrosPerSecond / per_second;
  // For milliseconds the factor is 1000 and the limit 9223372036854775; one more would overflow
  // int64 when multiplied.
  const std::int64_t limit = std::numeric_limits<std::int64_t>::max() / factor;
  for (std::int64_t i = 0; i < length; ++i) {
    const auto row = static_cast<std::size_t>(i);
    // The value stored under a null may be anything, so it must not reach the range check, where
    // it could fail the import.
    const bool null = !nulls.empty() && ((nulls[row / kWordBits] >> (row % kWordBits)) & 1);
    if (null) {
      out[i] = 0;
      continue;
    }
    if (raw[i] > limit || raw[i] < -limit) {
      throw ArrowTypeError("Column '" + column + "' holds a timestamp beyond the range of " +
                           "microseconds since 1970");
    }
    out[i] = raw[i] * factor;
  }
}

}  // namespace pelto
