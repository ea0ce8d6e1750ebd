// Null and widened pieces for concatenation.
#include "clean/concat_pieces.h"

#include "clean/column_reading.h"

namespace pelto {

// Null rows still need storage, so one placeholder per row is built and the mask hides them all,
// keeping both lengths equal.
Column null_column(const std::string& name, DType type, std::uint64_t rows) {
  ColumnData values = [&]() -> ColumnData {
    switch (type) {
      case DType::STRING:
        return StringVector(rows);
      case DType::INT64:
        return Int64Vector(rows, 0);
      case DType::FLOAT64:
        return Float64Vector(rows, 0.0);
      default:
        return BoolVector(rows, false);
    }
  }();
  return Column(name, type, std::move(values), NullMask(rows, true));
}

Column float64_of_int64(const std::string& name, const Column& column) {
  // Must outlive `ints`, which refers into it when an all-null column's storage doesn't match its
  // type.
  ColumnData stand_in;
  const auto& ints = std::get<Int64Vector>(storage_of_value_rows(column, stand_in));
  // Integers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992.
  Float64Vector floats(ints.begin(), ints.end());
  return Column(name, DType::FLOAT64, std::move(floats), column.null_mask());
}

}  // namespace pelto
