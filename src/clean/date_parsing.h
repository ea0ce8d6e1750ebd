// parse_dates: text columns of dates and times into int64 columns of a temporal kind.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clean/cell_conversion.h"
#include "core/temporal_kind.h"

namespace pelto {

struct DateConversion {
  ConversionResult converted;
  std::vector<std::pair<std::string, TemporalKind>> kinds;  // per parsed column, in order
};

// Each named text column read cell by cell, with the formats tried in order (DateFormat), or
// as ISO 8601 without formats. A column is DATE (days) when no read cell had a time of day,
// TIMESTAMP (microseconds) otherwise, and TIMESTAMP_UTC when a cell had an offset: offsets
// are converted to UTC. A column mixing cells with and without an offset throws "column
// 'when', row 4: '2024-01-02 10:00' has no UTC offset, unlike 9 other cells ..." naming the
// first cell of the fewer kind (std::invalid_argument), unless `assume_offset_minutes` says
// where the cells without one are: then they are read there and every timestamp column is
// TIMESTAMP_UTC (a column of dates alone stays DATE). A blank
// text becomes a null; a cell that does not read throws "column 'when', row 2: cannot parse
// '2023-02-30' as a date" (std::invalid_argument), or with `errors_null` becomes a null,
// counted. UnknownColumn for the first unknown name, std::invalid_argument for a column that
// is not text, an empty list of formats or a bad format.
DateConversion parse_dates(const Frame& frame, const std::vector<std::string>& columns,
                           const std::optional<std::vector<std::string>>& formats, bool errors_null,
                           std::optional<std::int64_t> assume_offset_minutes = std::nullopt);

}  // namespace pelto
