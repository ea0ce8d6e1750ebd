// Logical types built on the module's type tags and the temporal kinds, so each name has one
// home.
#include "table/logical_type.h"

namespace pelto {

// Converts between a logical type and its pair of storage type and temporal kind. The name is
// looked up by temporal kind first, because dates and timestamps are stored as int64 and would
// otherwise be named as that. A type split by storage_type_of and temporal_kind_of is put together
// again by logical_type_of.
std::string logical_type_name(LogicalType type) {
  if (const auto kind = temporal_kind_of(type)) return temporal_kind_name(*kind);
  return dtype_name(storage_type_of(type));
}

LogicalType logical_type_of(DType storage, std::optional<TemporalKind> kind) {
  // A kind given with other storage is ignored, not refused; TableData::from_frame therefore
  // rejects that pair before it calls this.
  if (kind && storage == DType::INT64) {
    switch (*kind) {
      case TemporalKind::DATE:
        return LogicalType::DATE;
      case TemporalKind::TIMESTAMP:
        return LogicalType::TIMESTAMP;
      // A kind added to TemporalKind later would land here and be taken for a UTC timestamp until
      // it gets its own case.
      default:
        return LogicalType::TIMESTAMP_UTC;
    }
  }
  switch (storage) {
    case DType::STRING:
      return LogicalType::STRING;
    case DType::INT64:
      return LogicalType::INT64;
    case DType::FLOAT64:
      return LogicalType::FLOAT64;
    case DType::BOOL:
      return LogicalType::BOOL;
    default:
      return LogicalType::NUL;
  }
}

DType storage_type_of(LogicalType type) {
  switch (type) {
    case LogicalType::STRING:
      return DType::STRING;
    case LogicalType::FLOAT64:
      return DType::FLOAT64;
    case LogicalType::BOOL:
      return DType::BOOL;
    case LogicalType::NUL:
      return DType::NULL_TYPE;
    default:  // int64 and the temporal types
      return DType::INT64;
  }
}

std::optional<TemporalKind> temporal_kind_of(LogicalType type) {
  switch (type) {
    case LogicalType::DATE:
      return TemporalKind::DATE;
    case LogicalType::TIMESTAMP:
      return TemporalKind::TIMESTAMP;
    case LogicalType::TIMESTAMP_UTC:
      return TemporalKind::TIMESTAMP_UTC;
    default:
      return std::nullopt;
  }
}

}  // namespace pelto
