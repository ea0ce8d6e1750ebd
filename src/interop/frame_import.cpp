// Frame import. Every array handed out by a stream is released here, also on failure.
#include "interop/frame_import.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "interop/stream_import.h"

namespace pelto {

namespace {

// Reads a struct schema and its batches into a Frame, one ColumnImporter per child. import_stream
// pulls the schema, then appends and releases one batch at a time until the stream ends, and
// finish collects the columns. Guards release what the stream handed out on every exit, skipping
// structs whose release is already null.
template <class T>
struct Released {
  void operator()(T* value) const {
    if (value->release != nullptr) value->release(value);
  }
};

template <class T>
using ReleaseGuard = std::unique_ptr<T, Released<T>>;

}  // namespace

FrameImporter::FrameImporter(const ArrowSchema& schema, ArrowImportOptions options) {
  check_table_schema(schema);
  columns_.reserve(static_cast<std::size_t>(schema.n_children));
  for (std::int64_t i = 0; i < schema.n_children; ++i) {
    const ArrowSchema& child = *schema.children[i];
    // Arrow allows a null name, which becomes an empty one here.
    columns_.emplace_back(child.name != nullptr ? child.name : "", child, options.as_text,
                          options.temporal);
  }
}

void FrameImporter::append(const ArrowArray& batch) {
  if (batch.n_children != static_cast<std::int64_t>(columns_.size())) {
    throw std::runtime_error("An Arrow batch does not match its schema");
  }
  const auto* validity = batch.null_count != 0 && batch.n_buffers > 0
                             ? static_cast<const std::uint8_t*>(batch.buffers[0])
                             : nullptr;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const ArrowArray* child = batch.children[i];
    // The struct's offset applies to its children on top of their own: with batch offset 10 and
    // child offset 5, row 0 is the child's row 15, while its parent validity bit is number 10.
    columns_[i].append({child, child->offset + batch.offset, batch.length, validity, batch.offset});
  }
}

Frame FrameImporter::finish() {
  std::vector<Column> columns;
  columns.reserve(columns_.size());
  for (ColumnImporter& column : columns_) columns.push_back(column.finish());
  return Frame(std::move(columns));
}

ColumnKinds FrameImporter::temporal_kinds() const {
  ColumnKinds kinds;
  kinds.reserve(columns_.size());
  for (const ColumnImporter& column : columns_) kinds.push_back(column.temporal_kind());
  return kinds;
}

Frame import_stream(ArrowArrayStream& stream, ArrowImportOptions options, ColumnKinds* kinds) {
  ArrowSchema schema{};
  if (const int code = stream.get_schema(&stream, &schema); code != 0) stream_failed(stream, code);
  // Declared before the importer, so it is destroyed after it: dictionary columns keep pointers
  // into the schema while batches are read.
  const ReleaseGuard<ArrowSchema> schema_guard(&schema);
  FrameImporter importer(schema, options);
  while (true) {
    ArrowArray batch{};
    if (const int code = stream.get_next(&stream, &batch); code != 0) stream_failed(stream, code);
    // A successful call that leaves release null is how a stream signals its end.
    if (batch.release == nullptr) break;
    const ReleaseGuard<ArrowArray> batch_guard(&batch);
    importer.append(batch);
  }
  if (kinds != nullptr) *kinds = importer.temporal_kinds();
  return importer.finish();
}

}  // namespace pelto
