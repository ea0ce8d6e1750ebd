// parse_numbers: text columns of formatted numbers into int64 or float64 columns.
#pragma once

#include <string>
#include <vector>

#include "clean/cell_conversion.h"
#include "clean/number_text.h"

namespace pelto {

// Each named text column read cell by cell with NumberReader. The column is int64 when every
// read cell is whole (see NumberValue), float64 otherwise. A blank text becomes a null; a
// cell that does not read throws "column 'price', row 7: cannot parse '12..5' as a number"
// (std::invalid_argument), or with `errors_null` becomes a null, counted. UnknownColumn for
// the first unknown name; std::invalid_argument "column 'x' is int64, not text" for a column
// that is not text (a column of no values gives an int64 column of nulls).
ConversionResult parse_numbers(const Frame& frame, const std::vector<std::string>& columns,
                               const NumberFormat& format, bool errors_null);

}  // namespace pelto
