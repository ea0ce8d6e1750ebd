// Helpers over the storage variant.
#include "core/column_data.h"

namespace pelto {

ColumnData empty_storage(DType type) {
  switch (type) {
    case DType::STRING:
      return StringVector{};
    case DType::INT64:
      return Int64Vector{};
    case DType::FLOAT64:
      return Float64Vector{};
    case DType::BOOL:
      return BoolVector{};
    default:
      return NoValue{};
  }
}

std::size_t storage_size(const ColumnData& data) {
  return std::visit(
      [](const auto& values) -> std::size_t {
        if constexpr (std::is_same_v<std::decay_t<decltype(values)>, NoValue>) {
          return 0;
        } else {
          return values.size();
        }
      },
      data);
}

}  // namespace pelto
