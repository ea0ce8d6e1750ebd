// The pieces of a concatenated column: each table's column brought to the result's type.
#pragma once

#include <cstdint>
#include <string>

#include "core/column.h"

namespace pelto {

// `rows` nulls of `type`: a column a table lacks, or one of nulls only.
Column null_column(const std::string& name, DType type, std::uint64_t rows);

// An int64 column's values as float64, its nulls kept.
Column float64_of_int64(const std::string& name, const Column& column);

}  // namespace pelto
