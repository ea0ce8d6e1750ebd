// Frame export: the checks, the struct array and the one-batch stream.
#include "interop/frame_export.h"

#include <memory>
#include <stdexcept>

#include "interop/batch_stream.h"
#include "interop/column_array_export.h"
#include "interop/utf8.h"

namespace pelto {

namespace {

// Checks a frame and exports it as an Arrow schema, array or one-batch stream. All three go
// through arrow_fields, which checks each column and picks its format before any array is built.
// The array and stream exports then build a struct array with one child per column, each sharing
// the same keep-alive.
void check_column(const Column& column, std::size_t position, std::uint64_t rows,
                  const std::string& first_name) {
  if (!is_valid_utf8(column.name())) {
    throw std::invalid_argument("Cannot export the column at position " + std::to_string(position) +
                                ": its name is not valid UTF-8");
  }
  if (!column.is_type_consistent()) {
    throw std::invalid_argument("Cannot export column '" + column.name() +
                                "': its type tag does not match its storage");
  }
  if (!column.holds_rows(rows)) {
    throw std::invalid_argument("Cannot export a frame whose columns differ in length: column '" +
                                column.name() + "' has " + std::to_string(column.size()) +
                                " rows, column '" + first_name + "' has " + std::to_string(rows));
  }
}

void export_checked_array(const Frame& frame, const std::vector<ArrowField>& fields,
                          ExportKeepAlive keep_alive, ArrowArray* out) {
  auto data = std::make_unique<ExportedArray>();
  // A struct array has one buffer, its validity bitmap; null means that no row is null at this
  // level.
  data->buffers = {nullptr};
  // Sized once and zeroed. The addresses taken below stay valid, and if column 2 throws, the
  // destructor releases children 0 and 1 and skips the rest, whose release is still null. `out` is
  // not written until all columns are done.
  data->children.resize(frame.num_cols(), ArrowArray{});
  for (std::size_t i = 0; i < frame.num_cols(); ++i) {
    export_column_array(frame.column(i), fields[i].format, keep_alive, &data->children[i]);
    data->child_pointers.push_back(&data->children[i]);
  }
  publish_array(std::move(data), static_cast<std::int64_t>(frame.num_rows()), 0, out);
}

}  // namespace

std::vector<ArrowField> arrow_fields(const Frame& frame, const ColumnKinds& kinds) {
  std::vector<ArrowField> fields;
  fields.reserve(frame.num_cols());
  const std::uint64_t rows = frame.num_rows();
  for (std::size_t i = 0; i < frame.num_cols(); ++i) {
    const Column& column = frame.column(i);
    // Runs before arrow_format, which needs a column that passed the type test. Column 0 is
    // checked first, so its name is known to be valid UTF-8 when a later message quotes it.
    check_column(column, i, rows, frame.column(0).name());
    // With one kind given for three columns, columns 1 and 2 get their plain format.
    const std::optional<TemporalKind> kind = i < kinds.size() ? kinds[i] : std::nullopt;
    if (!kind) {
      fields.push_back({column.name(), arrow_format(column)});
      continue;
    }
    if (column.dtype() != DType::INT64) {
      throw std::invalid_argument("Cannot export column '" + column.name() + "' as " +
                                  temporal_kind_name(*kind) + ": it is " +
                                  dtype_name(column.dtype()) + ", not int64");
    }
    fields.push_back({column.name(), temporal_arrow_format(*kind)});
  }
  return fields;
}

void export_frame_schema(const Frame& frame, ArrowSchema* out, const ColumnKinds& kinds) {
  export_struct_schema(arrow_fields(frame, kinds), out);
}

void export_frame_array(const Frame& frame, ExportKeepAlive keep_alive, ArrowArray* out,
                        const ColumnKinds& kinds) {
  export_checked_array(frame, arrow_fields(frame, kinds), std::move(keep_alive), out);
}

void export_frame_stream(const Frame& frame, ExportKeepAlive keep_alive, ArrowArrayStream* out,
                         const ColumnKinds& kinds) {
  // The fields serve twice: their formats shape the batch, then they become the stream's schema,
  // so the two agree.
  std::vector<ArrowField> fields = arrow_fields(frame, kinds);
  ArrowArray batch{};
  export_checked_array(frame, fields, std::move(keep_alive), &batch);
  export_batch_stream(std::move(fields), batch, out);
}

}  // namespace pelto
