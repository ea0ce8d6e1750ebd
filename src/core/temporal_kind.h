// The logical types of int64 columns that hold dates and times: a date column holds days
// since 1970-01-01, a timestamp column microseconds since 1970-01-01 00:00 (UTC for
// TIMESTAMP_UTC, a wall clock without zone for TIMESTAMP).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelto {

enum class TemporalKind { DATE, TIMESTAMP, TIMESTAMP_UTC };

// "date", "timestamp", "timestamp[UTC]".
std::string temporal_kind_name(TemporalKind kind);
std::optional<TemporalKind> temporal_kind_of(std::string_view name);
// The kind of that name given for `column`; std::invalid_argument naming both when there is none.
TemporalKind required_temporal_kind(std::string_view name, std::string_view column);

// Per column position, its kind, or nothing for a column of its storage type. By position, not
// by name: two columns of one name may hold different kinds.
using ColumnKinds = std::vector<std::optional<TemporalKind>>;

inline constexpr std::int64_t kMicrosPerSecond = 1000000;
inline constexpr std::int64_t kMicrosPerDay = 86400 * kMicrosPerSecond;

}  // namespace pelto
