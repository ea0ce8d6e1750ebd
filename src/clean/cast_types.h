// cast_types: convert the columns a mapping names to the named type.
#pragma once

#include <optional>
#include <string>

#include "clean/rename_columns.h"
#include "core/frame.h"

namespace pelto {

// "string", "int64", "float64", "bool" (exact); nothing names NULL_TYPE.
std::optional<DType> cast_target(const std::string& type_name);

// Values convert as if through their text form (text parsed by the std::stoll / std::stod
// prefix rules, a failed parse giving a null), except that a cast to the column's own type
// keeps the values, bools become 1 / 0 as numbers, and numbers become bools as appending
// converts them (true unless zero). Nulls stay null. A mapped column whose target is not a
// type name throws std::invalid_argument "Unknown target dtype for column '<name>': <text>"
// when its turn comes; keys naming no column are ignored.
Frame cast_types(const Frame& frame, const ColumnMapping& mapping);

}  // namespace pelto
