// One column as an Arrow array: numeric values in place, bitmaps built, strings written once.
#pragma once

#include <string>

#include "core/column.h"
#include "interop/exported_array.h"

namespace pelto {

// The Arrow format of a column whose type test passed: "l", "g", "b", "n", and for text
// "u" (32-bit offsets) or "U" (64-bit offsets, when its bytes pass 2^31 - 1).
std::string arrow_format(const Column& column);

// Whether the exported array reads the column's own storage (INT64 and FLOAT64 columns with
// rows): the storage must then stay in place until `keep_alive` is released.
bool exports_in_place(const Column& column);

// Fills `out` in the layout of `format` (from arrow_format, or for an INT64 column a
// temporal format: date32 values are narrowed, timestamps read in place); throws
// std::invalid_argument naming the column when a text value is not valid UTF-8 or a day
// count does not fit date32. The column must pass its type
// test and its name must be valid UTF-8.
void export_column_array(const Column& column, const std::string& format,
                         ExportKeepAlive keep_alive, ArrowArray* out);

}  // namespace pelto
