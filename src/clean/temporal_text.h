// format_temporal: int64 columns of a temporal kind as ISO 8601 text, for previews and CSV.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/frame.h"
#include "core/temporal_kind.h"
#include "kernels/value_texts.h"

namespace pelto {

// Column name to kind name ("date", "timestamp", "timestamp[UTC]"), in the caller's order.
using KindMapping = std::vector<std::pair<std::string, std::string>>;

// Dates as 2023-01-15; timestamps as 2023-01-15T05:00:00, with .ffffff only where the
// microseconds are not zero, and Z for TIMESTAMP_UTC. Years before 1 or past 9999 are written
// as signed numbers of at least four digits. Nulls stay null; other columns are shared.
// UnknownColumn for an unknown name; std::invalid_argument for an unknown kind or a column
// that is not int64.
Frame format_temporal(const Frame& frame, const KindMapping& kinds);

// The same by position: `kinds` holds one entry per column, or none at all.
Frame format_temporal(const Frame& frame, const ColumnKinds& kinds);

// "column 'x' is string, not int64 storage of a date" (std::invalid_argument).
[[noreturn]] void throw_not_temporal_storage(const std::string& column,
                                             const std::string& type_name, TemporalKind kind);

// One value's text, appended to `out`.
void append_temporal_text(std::string& out, std::int64_t value, TemporalKind kind);

// Every value's text into the sink, nulls as nulls.
template <class Sink>
void temporal_texts(const Int64Vector& values, const NullMask& nulls, TemporalKind kind,
                    Sink& sink) {
  value_texts(
      values, nulls,
      [kind](std::int64_t value, std::string& out) { append_temporal_text(out, value, kind); },
      sink);
}

}  // namespace pelto
