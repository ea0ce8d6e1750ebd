// A column's values as a Python list, for Column.to_python_list and the Table's to_list.
#pragma once

#include <pybind11/pybind11.h>

#include <functional>

#include "core/column.h"

namespace pelto::bindings {

// None for nulls; text strictly decoded from UTF-8. `between_blocks`, where given, runs before
// every block of rows (the Table's to_list lets Ctrl-C in there) and may throw.
pybind11::list column_values(const Column& column,
                             const std::function<void()>& between_blocks = {});

}  // namespace pelto::bindings
