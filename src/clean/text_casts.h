// The strict cast of text cells to int64, float64 or bool, written once over TextCells so the
// module's string vectors and the package's text columns read cells by the same rules.
#pragma once

#include <string_view>

#include "clean/cell_conversion.h"
#include "clean/named_columns.h"
#include "clean/strict_text.h"
#include "kernels/text_cells.h"

namespace pelto {

// Text is read whole; a text that does not read is blank (a null) or a failure. `source`
// gives the result its name and the rows that are null.
template <class Value, TextCells Cells, class Read>
Column cast_text_cells(const Column& source, const Cells& cells, DType target, const Read& read,
                       CellFailures& failures) {
  return converted_rows<Value>(
      source, target,
      [&](std::size_t row, Value& value) {
        const std::string_view text = cells.text(row);
        const auto parsed = read(text);
        if (parsed) {
          value = *parsed;
          return Converted::VALUE;
        }
        return is_blank(text) ? Converted::BLANK : Converted::FAILED;
      },
      [&cells](std::size_t row) { return std::string_view(cells.text(row)); }, failures);
}

// The cells as `target`: INT64, FLOAT64 or BOOL.
template <TextCells Cells>
Column cast_text_cells(const Column& source, const Cells& cells, DType target,
                       CellFailures& failures) {
  switch (target) {
    case DType::INT64:
      return cast_text_cells<std::int64_t>(source, cells, target, strict_int64, failures);
    case DType::FLOAT64:
      return cast_text_cells<double>(source, cells, target, strict_float64, failures);
    default:
      return cast_text_cells<bool>(source, cells, target, strict_bool, failures);
  }
}

}  // namespace pelto
