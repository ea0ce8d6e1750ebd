// One column out of several of one type, one after the other: the pieces of a file read in
// parts, joined into the column a single read gives.
#pragma once

#include <span>
#include <string>

#include "core/column.h"

namespace pelto {

// The pieces' rows in order, as a column named `name` of type `dtype`. Each piece's storage is
// taken (see Column::take_parts), so the pieces are left empty and their values are moved, not
// copied. Throws std::invalid_argument when a piece has another type.
Column concatenate_columns(std::string name, DType dtype, std::span<Column> pieces);

// A column of type `dtype` over `values`, which already hold every row of the pieces in order
// (written there by the pieces' reads), with the pieces' null masks joined. The pieces' masks are
// taken. Throws std::length_error when the values and the joined masks differ in length.
Column column_over_joined_values(std::string name, DType dtype, ColumnData values,
                                 std::span<Column> pieces);

}  // namespace pelto
