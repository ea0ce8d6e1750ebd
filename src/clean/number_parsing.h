// parse_numbers: text columns of formatted numbers into int64 or float64 columns.
#pragma once

#include <string>
#include <vector>

#include "clean/cell_conversion.h"
#include "clean/named_columns.h"
#include "clean/number_text.h"
#include "kernels/text_cells.h"

namespace pelto {

// Each named text column read cell by cell with NumberReader. The column is int64 when every
// read cell is whole (see NumberValue), float64 otherwise. A blank text becomes a null; a
// cell that does not read throws "column 'price', row 7: cannot parse '12..5' as a number"
// (std::invalid_argument), or with `errors_null` becomes a null, counted. UnknownColumn for
// the first unknown name; std::invalid_argument "column 'x' is int64, not text" for a column
// that is not text (a column of no values gives an int64 column of nulls).
ConversionResult parse_numbers(const Frame& frame, const std::vector<std::string>& columns,
                               const NumberFormat& format, bool errors_null);

// One text column's cells read as parse_numbers reads them; `source` gives the result its
// name and the rows that are null. One pass writes the doubles and, while every cell so far
// is whole, the integers beside them; the integers become the column when they all were.
template <TextCells Cells>
Column parse_number_cells(const Column& source, const Cells& cells, const NumberFormat& format,
                          CellFailures& failures) {
  NumberReader reader(format);
  Int64Vector wholes(cells.size());
  bool all_whole = true;
  Column doubles = converted_rows<double>(
      source, DType::FLOAT64,
      [&](std::size_t row, double& value) {
        const std::string_view text = cells.text(row);
        NumberValue number;
        if (!reader.read(text, number)) {
          return is_blank(text) ? Converted::BLANK : Converted::FAILED;
        }
        value = number.value;
        if (all_whole) {
          all_whole = number.is_whole;
          wholes[row] = number.whole;
        }
        return Converted::VALUE;
      },
      [&cells](std::size_t row) { return std::string_view(cells.text(row)); }, failures);
  if (!all_whole) return doubles;
  return doubles.with_values(DType::INT64, std::move(wholes));
}

}  // namespace pelto
