// fill_nulls: replace the nulls of selected columns with one value.
#pragma once

#include "clean/subset.h"
#include "core/cell_value.h"
#include "core/frame.h"

namespace pelto {

inline constexpr const char* kFillIncompatible =
    "Fill value is incompatible with target column type";

// The fill value in the alternative of a column of `type`: text is parsed whole, numbers
// and bools convert as appending does. No value stays no value for every type; any other
// value for a NULL_TYPE column (or a tag outside the enumeration) throws
// std::invalid_argument kFillIncompatible.
CellValue fill_value_for(DType type, const CellValue& value);

// The column with the fill value (or, for no value, nulls) pushed into its null rows; the
// column itself when that changes nothing.
Column fill_column_nulls(const Column& source, const CellValue& fill);

// Each selected column gets its own converted value, in column order, whether or not it
// holds a null; unselected columns are copied whole. Columns keep their own lengths.
Frame fill_nulls(const Frame& frame, const CellValue& value, const Subset& subset);

}  // namespace pelto
