// Frame export: the checks, the struct array and the one-batch stream.
#include "interop/frame_export.h"

#include <cerrno>
#include <memory>
#include <new>
#include <stdexcept>

#include "interop/column_array_export.h"
#include "interop/utf8.h"

namespace pelto {

namespace {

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

struct StreamData {
  StreamData() = default;
  StreamData(const StreamData&) = delete;
  StreamData& operator=(const StreamData&) = delete;
  ~StreamData() {
    if (batch.release != nullptr) batch.release(&batch);
  }

  std::vector<ArrowField> fields;
  ArrowArray batch{};
};

StreamData& stream_data(ArrowArrayStream* stream) {
  return *static_cast<StreamData*>(stream->private_data);
}

int stream_schema(ArrowArrayStream* stream, ArrowSchema* out) {
  try {
    export_struct_schema(stream_data(stream).fields, out);
    return 0;
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

// Hands out the batch once; afterwards the batch slot is released, which ends the stream.
int stream_next(ArrowArrayStream* stream, ArrowArray* out) {
  ArrowArray& batch = stream_data(stream).batch;
  *out = batch;
  batch.release = nullptr;
  return 0;
}

const char* stream_last_error(ArrowArrayStream*) {
  return nullptr;
}

void release_stream(ArrowArrayStream* stream) {
  std::unique_ptr<StreamData> data(&stream_data(stream));
  stream->release = nullptr;
}

void export_checked_array(const Frame& frame, const std::vector<ArrowField>& fields,
                          ExportKeepAlive keep_alive, ArrowArray* out) {
  auto data = std::make_unique<ExportedArray>();
  data->buffers = {nullptr};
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
    check_column(column, i, rows, frame.column(0).name());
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
  auto data = std::make_unique<StreamData>();
  data->fields = arrow_fields(frame, kinds);
  export_checked_array(frame, data->fields, std::move(keep_alive), &data->batch);
  out->get_schema = &stream_schema;
  out->get_next = &stream_next;
  out->get_last_error = &stream_last_error;
  out->release = &release_stream;
  out->private_data = data.release();
}

}  // namespace pelto
