// The logical type of a table column, kept in the table's schema: the storage type, or for
// int64 storage a date or timestamp.
#pragma once

#include <optional>
#include <string>

#include "core/dtype.h"
#include "core/temporal_kind.h"

namespace pelto {

enum class LogicalType { STRING, INT64, FLOAT64, BOOL, DATE, TIMESTAMP, TIMESTAMP_UTC, NUL };

// The module's type names and the temporal kinds' names: "string", ..., "date", "timestamp",
// "timestamp[UTC]", "null".
std::string logical_type_name(LogicalType type);

LogicalType logical_type_of(DType storage, std::optional<TemporalKind> kind);
// The storage type that holds values of the logical type.
DType storage_type_of(LogicalType type);
std::optional<TemporalKind> temporal_kind_of(LogicalType type);

}  // namespace pelto
