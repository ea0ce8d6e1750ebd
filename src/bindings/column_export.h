// NumPy views and copies, null masks and lists of a column's values.
#pragma once

#include "bindings/column_bindings.h"

namespace pelto::bindings {

void add_column_exports(ColumnClass& column_class);

}  // namespace pelto::bindings
