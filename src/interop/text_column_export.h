// A text column as an Arrow array: string_view in place, or large_string for consumers that
// take no views.
#pragma once

#include "interop/arrow_c_data.h"
#include "table/text_column.h"

namespace pelto {

inline constexpr const char* kStringViewFormat = "vu";
inline constexpr const char* kLargeStringFormat = "U";

// The column's views, validity and blocks handed over as they are, in time that depends on
// the number of blocks only. The array keeps them alive until released, on any thread.
void export_text_views(const TextColumn& column, ArrowArray* out);

// 64-bit offsets and one data buffer, both copied (pandas filters and lowers these in place,
// not views).
void export_text_large_string(const TextColumn& column, ArrowArray* out);

}  // namespace pelto
