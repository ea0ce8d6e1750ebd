// Table export: text through text_column_export, every other column through the frame's
// column export, which reads numbers in place.
#include "interop/table_export.h"

#include <memory>
#include <stdexcept>

#include "interop/batch_stream.h"
#include "interop/column_array_export.h"
#include "interop/exported_array.h"
#include "interop/text_column_export.h"
#include "interop/utf8.h"

namespace pelto {

namespace {

// Turns a table into Arrow C data by building one child array per column and wrapping them in a
// struct array. The field list comes first: it checks the column names and settles each column's
// format. The arrays are then built from that same list, so schema and data agree. The chosen text
// layout must be the same in both steps, since it decides both the format string and the buffers
// of a text column.
std::string value_format(const TableColumn& column) {
  // The temporal kind is asked for first because it comes from the column's type; the storage is a
  // Column either way and arrow_format sees only that.
  if (const auto kind = temporal_kind_of(column.type)) return temporal_arrow_format(*kind);
  return arrow_format(std::get<Column>(column.storage));
}

void export_column(const TableColumn& column, const ArrowField& field, TextLayout text,
                   ArrowArray* out) {
  visit_text_or_values(
      column,
      [&](const TextColumn& cells) {
        if (text == TextLayout::STRING_VIEW) {
          export_text_views(cells, out);
        } else {
          export_text_large_string(cells, out);
        }
      },
      [&](const Column& values) {
        // The copy shares the storage the array reads in place; it is what keeps it alive.
        const auto kept = std::make_shared<const Column>(values);
        // `kept` is passed twice: dereferenced as the column to read, and as the keep-alive handle
        // that the array holds.
        export_column_array(*kept, field.format, kept, out);
      });
}

void export_checked_array(const TableData& table, const std::vector<ArrowField>& fields,
                          TextLayout text, ArrowArray* out) {
  auto data = std::make_unique<ExportedArray>();
  // A struct array has a single buffer, its validity bitmap; null there means no row is null,
  // which matches the null count of 0 published below.
  data->buffers = {nullptr};
  // Sized once before the loop, so the vector never reallocates and the addresses put in
  // child_pointers stay valid. Children start zeroed: a null release marks those not yet filled if
  // a later column throws.
  data->children.resize(table.num_cols(), ArrowArray{});
  for (std::size_t i = 0; i < table.num_cols(); ++i) {
    export_column(table.column(i), fields[i], text, &data->children[i]);
    data->child_pointers.push_back(&data->children[i]);
  }
  publish_array(std::move(data), static_cast<std::int64_t>(table.num_rows()), 0, out);
}

}  // namespace

std::vector<ArrowField> table_arrow_fields(const TableData& table, TextLayout text) {
  std::vector<ArrowField> fields;
  fields.reserve(table.num_cols());
  for (std::size_t i = 0; i < table.num_cols(); ++i) {
    const TableColumn& column = table.column(i);
    if (!is_valid_utf8(column.name)) {
      throw std::invalid_argument("Cannot export the column at position " + std::to_string(i) +
                                  ": its name is not valid UTF-8");
    }
    // Text is sorted out before value_format is called, because its std::get<Column> would throw
    // on text storage.
    if (std::holds_alternative<TextColumn>(column.storage)) {
      fields.push_back(
          {column.name, text == TextLayout::STRING_VIEW ? kStringViewFormat : kLargeStringFormat});
    } else {
      fields.push_back({column.name, value_format(column)});
    }
  }
  return fields;
}

void export_table_schema(const TableData& table, TextLayout text, ArrowSchema* out) {
  export_struct_schema(table_arrow_fields(table, text), out);
}

void export_table_array(const TableData& table, TextLayout text, ArrowArray* out) {
  // The fields are computed before any array is built, so a bad column name throws while `out` is
  // still untouched.
  export_checked_array(table, table_arrow_fields(table, text), text, out);
}

void export_table_stream(const TableData& table, TextLayout text, ArrowArrayStream* out) {
  std::vector<ArrowField> fields = table_arrow_fields(table, text);
  ArrowArray batch{};
  // Built into a local batch, so a column that fails to export throws before `out` is written.
  export_checked_array(table, fields, text, &batch);
  export_batch_stream(std::move(fields), batch, out);
}

}  // namespace pelto
