// The distinct values of one column with their counts, for the profile and value counts.
#pragma once

#include "clean/value_groups.h"
#include "core/column.h"

namespace pelto {

// The non-null values' groups, ordered by first row.
ValueGroups group_column(const Column& column);

}  // namespace pelto
