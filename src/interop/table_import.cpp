// Table import. Each batch is moved into a shared owner that the adopted text blocks hold,
// so the producer's buffers live as long as any table reads them.
#include "interop/table_import.h"

#include <stdexcept>

#include "interop/stream_import.h"
#include "interop/text_column_import.h"

namespace pelto {

namespace {

// The producer's release may run on any thread: the Arrow C data interface allows it.
std::shared_ptr<const ArrowArray> owned(ArrowArray& batch) {
  // This is a move in the Arrow sense: the struct is copied and the source's release set to null.
  // If both kept the callback, the producer's buffers would be released twice.
  auto* moved = new ArrowArray(batch);
  batch.release = nullptr;
  return std::shared_ptr<const ArrowArray>(moved, [](const ArrowArray* array) {
    auto* releasing = const_cast<ArrowArray*>(array);
    if (releasing->release != nullptr) releasing->release(releasing);
    delete releasing;
  });
}

}  // namespace

// Settles once per column how its batches are read: with `values` set they go through a
// ColumnImporter, without it append adopts each batch as a text piece.
TableImporter::TableImporter(const ArrowSchema& schema, bool as_text) {
  check_table_schema(schema);
  columns_.reserve(static_cast<std::size_t>(schema.n_children));
  for (std::int64_t i = 0; i < schema.n_children; ++i) {
    const ArrowSchema& child = *schema.children[i];
    Entry entry{child.name != nullptr ? child.name : "", parse_arrow_format(child.format), {}, {}};
    // For a dictionary column the format describes the indices, not the text they stand for, so it
    // cannot be adopted.
    if (child.dictionary != nullptr || !is_adopted_text(entry.type.kind)) {
      entry.values.emplace(entry.name, child, as_text, true);
    }
    columns_.push_back(std::move(entry));
  }
}

void TableImporter::append(ArrowArray& batch) {
  // Ownership is taken before any check, so the batch is released even when one of them throws.
  const std::shared_ptr<const ArrowArray> owner = owned(batch);
  if (owner->n_children != static_cast<std::int64_t>(columns_.size())) {
    throw std::runtime_error("An Arrow batch does not match its schema");
  }
  // A null count of -1 means "not counted" in Arrow, so only an exact 0 allows the bitmap to be
  // skipped.
  const auto* validity = owner->null_count != 0 && owner->n_buffers > 0
                             ? static_cast<const std::uint8_t*>(owner->buffers[0])
                             : nullptr;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const ArrowArray* child = owner->children[i];
    // The offsets of parent and child add up. With a parent offset of 2 and length of 3 over a
    // child offset of 4, the rows are child entries 6 to 8, while their parent validity bits are 2
    // to 4.
    const ArraySlice slice{child, child->offset + owner->offset, owner->length, validity,
                           owner->offset};
    Entry& column = columns_[i];
    if (column.values) {
      column.values->append(slice);
      continue;
    }
    // Adoption reads the buffers directly, so the range is checked first. In the example above a
    // child of length 4 ends at 8, the slice at 9, and the batch is refused.
    if (slice.offset + slice.length > child->offset + child->length) {
      throw std::runtime_error("Column '" + column.name +
                               "': the Arrow array is shorter than its parent");
    }
    column.pieces.push_back(adopt_text(column.type, slice, owner, column.name));
  }
  rows_ += static_cast<std::uint64_t>(owner->length);
}

TableData TableImporter::finish() {
  std::vector<TableColumn> columns;
  columns.reserve(columns_.size());
  for (Entry& entry : columns_) {
    if (!entry.values) {
      columns.push_back({entry.name, LogicalType::STRING, concat_text(entry.pieces)});
      continue;
    }
    Column column = entry.values->finish();
    const LogicalType type = logical_type_of(column.dtype(), entry.values->temporal_kind());
    if (column.dtype() == DType::STRING) {  // dictionaries and types read as text
      columns.push_back({entry.name, type, text_column_of(column)});
    } else {
      columns.push_back({entry.name, type, std::move(column)});
    }
  }
  // rows_ is counted from the batches, so it holds even for a table without columns.
  return TableData(std::move(columns), rows_);
}

TableData import_table_stream(ArrowArrayStream& stream, bool as_text) {
  ArrowSchema schema{};
  if (const int code = stream.get_schema(&stream, &schema); code != 0) stream_failed(stream, code);
  // Releases the schema on every way out from here, including a throw from the importer or the
  // stream.
  const std::unique_ptr<ArrowSchema, void (*)(ArrowSchema*)> schema_guard(
      &schema, [](ArrowSchema* held) {
        if (held->release != nullptr) held->release(held);
      });
  TableImporter importer(schema, as_text);
  while (true) {
    ArrowArray batch{};
    if (const int code = stream.get_next(&stream, &batch); code != 0) stream_failed(stream, code);
    // A call that succeeds but leaves release null marks the end of the stream. If that is the
    // first batch, finish gives a table of no rows.
    if (batch.release == nullptr) break;
    importer.append(batch);
  }
  return importer.finish();
}

}  // namespace pelto
