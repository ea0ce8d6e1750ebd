// A filter by condition that evaluates the condition and gathers the kept rows block by
// block: each block's condition columns are gathered while still in cache, rather than read
// from memory once for the condition and again for the gather.
#pragma once

#include "clean/condition_rows.h"
#include "table/table_data.h"

namespace pelto {

// The rows of `table` where `condition` (prepared over its columns) is true, in order. Stops
// on the call's stop request between blocks.
TableData filter_in_blocks(const TableData& table, const BlockCondition& condition);

}  // namespace pelto
