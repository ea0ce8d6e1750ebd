// A TableData as Arrow C data: a struct schema, a struct array of its columns and a stream of
// that one array. Text goes out as string_view in place, or as large_string for pandas.
#pragma once

#include <vector>

#include "interop/arrow_c_data.h"
#include "interop/schema_export.h"
#include "table/table_data.h"

namespace pelto {

enum class TextLayout { STRING_VIEW, LARGE_STRING };

// Throws std::invalid_argument for a column name that is not valid UTF-8.
std::vector<ArrowField> table_arrow_fields(const TableData& table, TextLayout text);

void export_table_schema(const TableData& table, TextLayout text, ArrowSchema* out);
// Every array keeps the storage it reads alive until released, on any thread; the table may
// be dropped first.
void export_table_array(const TableData& table, TextLayout text, ArrowArray* out);
void export_table_stream(const TableData& table, TextLayout text, ArrowArrayStream* out);

}  // namespace pelto
