// Text forms of Arrow values that have no lossless match in a frame, for callers who ask for
// such columns as text.
#pragma once

#include <cstdint>
#include <string>

namespace pelto {

std::string date_text(std::int64_t days_since_epoch);
// "YYYY-MM-DD HH:MM:SS" plus as many fraction digits as the unit has; "Z" when zoned.
std::string timestamp_text(std::int64_t value, std::int64_t units_per_second, bool zoned);
// A little-endian two's complement 128-bit integer, with `scale` digits after the point.
std::string decimal128_text(const std::uint8_t* bytes, int scale);

}  // namespace pelto
