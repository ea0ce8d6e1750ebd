// Failure reports and the frame assembly of the value conversions.
#include "clean/cell_conversion.h"

#include <stdexcept>

#include "clean/named_columns.h"

namespace pelto {

// Turns a cell that does not convert into a thrown error or a counted null, and assembles columns
// and frames; record tests the policy first, so a counted failure builds no message.
void CellFailures::record(std::uint64_t row, std::string_view text) {
  if (!to_null_) {
    std::string message = cell_place(column_, row);
    message.append("cannot ").append(action_).append(" '").append(text).append("' ");
    message += target_;
    throw std::invalid_argument(message);
  }
  ++count_;
}

Column all_null_column(const Column& source, DType target) {
  const std::size_t rows = source.size();
  // The storage gets one placeholder per row to match the mask's length, except for NoValue, which
  // is not resized.
  ColumnData data = empty_storage(target);
  std::visit(
      [rows](auto& values) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(values)>, NoValue>) {
          values.resize(rows);
        }
      },
      data);
  return Column(source.name(), target, std::move(data), NullMask(rows, true));
}

Frame with_replaced_columns(const Frame& frame, const std::vector<std::uint64_t>& positions,
                            std::vector<Column> replacements) {
  std::vector<Column> columns = frame.columns();
  // Replacement i goes to positions[i], so replacements needs at least as many entries, and every
  // position must be below the column count.
  for (std::size_t i = 0; i < positions.size(); ++i) {
    columns[positions[i]] = std::move(replacements[i]);
  }
  return Frame(std::move(columns));
}

}  // namespace pelto
