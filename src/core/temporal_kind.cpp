// Names of the temporal kinds, as the package shows them.
#include "core/temporal_kind.h"

#include <stdexcept>

namespace pelto {

// Translates temporal kinds to their text names and back. The reverse lookup reports an unknown
// name as an empty optional, which required_temporal_kind turns into an exception for callers that
// cannot go on without a kind.
std::string temporal_kind_name(TemporalKind kind) {
  switch (kind) {
    case TemporalKind::DATE:
      return "date";
    case TemporalKind::TIMESTAMP:
      return "timestamp";
    default:
      return "timestamp[UTC]";
  }
}

// Matching is exact and case-sensitive, so "Date" or "timestamp[utc]" gives nullopt.
std::optional<TemporalKind> temporal_kind_of(std::string_view name) {
  if (name == "date") return TemporalKind::DATE;
  if (name == "timestamp") return TemporalKind::TIMESTAMP;
  if (name == "timestamp[UTC]") return TemporalKind::TIMESTAMP_UTC;
  return std::nullopt;
}

TemporalKind required_temporal_kind(std::string_view name, std::string_view column) {
  const auto kind = temporal_kind_of(name);
  if (!kind) {
    throw std::invalid_argument("unknown kind '" + std::string(name) + "' for column '" +
                                std::string(column) + "': use date, timestamp or timestamp[UTC]");
  }
  return *kind;
}

}  // namespace pelto
