// Text columns of test cells and back, for the tests of the package's text storage.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "table/text_column.h"

namespace pelto::text_column_testing {

// Cells of a column: text, or nullopt for a null.
using Cells = std::vector<std::optional<std::string>>;

inline TextColumn column_of(const Cells& cells) {
  TextColumnBuilder builder;
  for (const auto& cell : cells) {
    if (cell) {
      builder.append(*cell);
    } else {
      builder.append_null();
    }
  }
  return builder.finish();
}

inline Cells cells_of(const TextColumn& column) {
  Cells cells;
  for (std::uint64_t row = 0; row < column.size(); ++row) {
    if (column.is_null(row)) {
      cells.emplace_back();
    } else {
      cells.emplace_back(std::string(column.text(row)));
    }
  }
  return cells;
}

}  // namespace pelto::text_column_testing
