// A column of either table, for kernels that read both: the module's Column, or the text of
// the package's table, a TextColumn.
#pragma once

#include "core/column.h"
#include "table/text_column.h"

namespace pelto {

struct AnyColumn {
  const Column* values = nullptr;  // set unless the column is a TextColumn
  const TextColumn* text = nullptr;
};

}  // namespace pelto
