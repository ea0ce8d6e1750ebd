// When two doubles are the same value: the identities that grouping, duplicates, row keys,
// replacements and change counts compare doubles by.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace pelto {

// The bits a double is compared by: every NaN of one sign gets one pattern; all other doubles
// keep theirs, so 0.0 and -0.0 differ.
inline std::uint64_t double_identity(double value) {
  if (std::isnan(value)) {
    const double canonical = std::numeric_limits<double>::quiet_NaN();
    return std::bit_cast<std::uint64_t>(std::signbit(value) ? -canonical : canonical);
  }
  return std::bit_cast<std::uint64_t>(value);
}

// How doubles compare: EXACT as above; BY_VALUE as arithmetic equality does, but with NaN
// equal to NaN: 0.0 equals -0.0, and every NaN is one value (as pandas and polars group, and
// as Python's dict keys compare floats).
enum class DoubleEquality { EXACT, BY_VALUE };

// The one double standing for every double equal to `value` by value.
inline double value_representative(double value) {
  if (value == 0.0) return 0.0;
  return std::isnan(value) ? std::numeric_limits<double>::quiet_NaN() : value;
}

// The bits of value_representative, written to hash alike: every NaN one key, -0.0 as 0.0.
inline std::uint64_t value_identity(double value) {
  if (std::isnan(value)) return 0x7ff8000000000000ULL;  // the quiet NaN's bits
  return std::bit_cast<std::uint64_t>(value == 0.0 ? 0.0 : value);
}

// Whether a double was left as written: by bits, so -0.0 written as 0.0 is a change, except
// that any NaN stands for any NaN.
inline bool same_written_double(double a, double b) {
  return (a != a && b != b) || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace pelto
