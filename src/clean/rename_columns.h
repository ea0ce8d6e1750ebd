// rename_columns: new names for the columns a mapping names, all at once.
#pragma once

#include <string>
#include <unordered_map>

#include "core/frame.h"

namespace pelto {

// Column name to text: a new name here, a target type name for cast_types.
using ColumnMapping = std::unordered_map<std::string, std::string>;

// Every lookup uses the input names, so a to b with b to a swaps them. Keys naming no column
// are ignored; new names are not checked (repeats and the empty name are kept).
Frame rename_columns(const Frame& frame, const ColumnMapping& mapping);

}  // namespace pelto
