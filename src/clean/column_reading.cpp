// Reading source columns with the errors of cell-by-cell reads.
#include "clean/column_reading.h"

#include <algorithm>
#include <stdexcept>

namespace pelto {

const ColumnData& storage_of_value_rows(const Column& column, ColumnData& stand_in) {
  if (column.is_type_consistent()) return column.data();
  const NullMask& mask = column.null_mask();
  if (std::find(mask.begin(), mask.end(), false) != mask.end()) {
    column.assert_type_consistency();  // throws the type-inconsistency error
  }
  stand_in = empty_storage(column.dtype());
  std::visit(
      [&mask](auto& values) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(values)>, NoValue>) {
          values.resize(mask.size());
        }
      },
      stand_in);
  return stand_in;
}

}  // namespace pelto
