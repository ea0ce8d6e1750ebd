// Temporal columns (int64 storage plus a kind) as Arrow date32 and timestamp[us] arrays, and
// Arrow dates and timestamps of any unit read back into that storage.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/bit_words.h"
#include "core/temporal_kind.h"
#include "interop/arrow_type.h"

namespace pelto {

// "tdD" (date32), "tsu:" (naive timestamp[us]) or "tsu:UTC".
std::string temporal_arrow_format(TemporalKind kind);

// Whether an Arrow format is one temporal_arrow_format gives: their values are written
// from int64 storage.
bool is_temporal_format(const std::string& format);

// The kind an Arrow date or timestamp type imports as; nothing for other types.
std::optional<TemporalKind> arrow_temporal_kind(const ArrowType& type);

// Arrow values of a date or timestamp type as days (dates) or microseconds (timestamps):
// date64 milliseconds and nanoseconds are floored; seconds and milliseconds of rows not in
// `nulls` (one bit per row; empty for none) beyond the microsecond range throw ArrowTypeError
// naming the column.
void read_temporal_values(const ArrowType& type, const void* values, std::int64_t offset,
                          std::int64_t length, const std::vector<BitWord>& nulls,
                          const std::string& column, std::int64_t* out);

}  // namespace pelto
