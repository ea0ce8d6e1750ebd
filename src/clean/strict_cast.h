// cast_strict: every cell converts whole to the target type, or the cast fails for that cell.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "clean/cell_conversion.h"

namespace pelto {

// Column name to target type name ("string", "int64", "float64", "bool"), in the caller's order.
using CastMapping = std::vector<std::pair<std::string, std::string>>;

// Text converts when all of it (ASCII white space around it aside) is an int64, a float64
// (as float() reads it) or true/false in any case; a blank text becomes a null. Numbers
// become bools only from 0 and 1, floats become int64 only when whole and in range, floats
// become the shortest text that reads back to them. A cell that does not convert throws
// "column 'amount', row 3: cannot cast '2,000' to int64" (std::invalid_argument), or with
// `errors_null` becomes a null, counted per column. UnknownColumn for the first unknown name,
// std::invalid_argument for an unknown type name, both before any conversion.
ConversionResult cast_strict(const Frame& frame, const CastMapping& mapping, bool errors_null);

// The type a cast target names; std::invalid_argument naming the column for another name.
DType required_cast_target(const std::string& column, const std::string& type_name);

// One column cast as cast_strict casts it; the column itself when it already is `target`.
Column cast_column(const Column& source, DType target, CellFailures& failures);

}  // namespace pelto
