// Column lookup and the shared wording of per-cell errors.
#include "clean/named_columns.h"

namespace pelto {

std::vector<std::uint64_t> named_column_positions(const Frame& frame,
                                                  const std::vector<std::string>& names) {
  std::vector<std::uint64_t> positions;
  positions.reserve(names.size());
  for (const auto& name : names) {
    if (!frame.has_column(name)) throw UnknownColumn(name);
    positions.push_back(frame.column_index(name));
  }
  return positions;
}

std::string cell_place(const std::string& column, std::uint64_t row) {
  return "column '" + column + "', row " + std::to_string(row) + ": ";
}

void throw_not_text(const Column& column) {
  throw std::invalid_argument("column '" + column.name() + "' is " + dtype_name(column.dtype()) +
                              ", not text");
}

}  // namespace pelto
