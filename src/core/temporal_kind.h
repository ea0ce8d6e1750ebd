// The logical types of int64 columns that hold dates and times: a date column holds days
// since 1970-01-01, a timestamp column microseconds since 1970-01-01 00:00 (UTC for
// TIMESTAMP_UTC, a wall clock without zone for TIMESTAMP).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelto {

enum class TemporalKind { DATE, TIMESTAMP, TIMESTAMP_UTC };

// "date", "timestamp", "timestamp[UTC]".
std::string temporal_kind_name(TemporalKind kind);
std::optional<TemporalKind> temporal_kind_of(std::string_view name);

inline constexpr std::int64_t kMicrosPerSecond = 1000000;
inline constexpr std::int64_t kMicrosPerDay = 86400 * kMicrosPerSecond;

}  // namespace pelto
