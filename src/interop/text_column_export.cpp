// Text export. The column's text was checked when it entered the table, so neither form
// checks it again.
#include "interop/text_column_export.h"

#include <cstring>
#include <memory>

#include "core/cancellation.h"
#include "interop/exported_array.h"

namespace pelto {

namespace {

// Exports a text column to Arrow in one of two layouts. The view form points at the column's own
// buffers and holds a copy of the column to keep them valid; the large_string form gathers the
// text into new buffers and shares only the validity bitmap. Both fill an ExportedArray and
// publish it as the last step, so an exception before that frees the partial work and leaves `out`
// alone.
const void* validity_of(const TextColumn& column) {
  return column.validity() == nullptr ? nullptr : column.validity()->data();
}

std::int64_t length_of(const TextColumn& column) {
  return static_cast<std::int64_t>(column.size());
}

}  // namespace

void export_text_views(const TextColumn& column, ArrowArray* out) {
  auto data = std::make_unique<ExportedArray>();
  const auto& blocks = column.blocks();
  // The three extra entries are the validity, the views and the closing list of block sizes, so a
  // column with 2 blocks hands over 5 buffers.
  data->buffers.reserve(blocks.size() + 3);
  data->buffers.push_back(validity_of(column));
  data->buffers.push_back(column.size() == 0 ? empty_buffer() : column.views().data());
  data->variadic_sizes.reserve(blocks.size());
  for (const TextBlock& block : blocks) {
    data->buffers.push_back(block.bytes.get());
    data->variadic_sizes.push_back(block.size);
  }
  // This pointer is taken after the last push_back to variadic_sizes, and the ExportedArray itself
  // stays at one heap address, so it remains valid after publishing.
  data->buffers.push_back(blocks.empty() ? empty_buffer() : data->variadic_sizes.data());
  // A copy shares views, validity and blocks: it is what keeps them alive.
  data->keep_alive = std::make_shared<const TextColumn>(column);
  publish_array(std::move(data), length_of(column), static_cast<std::int64_t>(column.null_count()),
                out);
}

void export_text_large_string(const TextColumn& column, ArrowArray* out) {
  auto data = std::make_unique<ExportedArray>();
  std::uint64_t total = 0;
  // A first pass adds up the bytes of the non-null rows, so the text buffer is allocated once at
  // its exact size.
  for (std::uint64_t row = 0; row < column.size(); ++row) {
    if (row % kRowsBetweenChecks == 0) throw_if_cancelled();
    if (!column.is_null(row)) total += column.views()[row].length;
  }
  data->offsets64.resize(column.size() + 1);
  // At least one byte is allocated, so the data buffer has a real address even when there is no
  // text.
  data->text = std::make_unique_for_overwrite<char[]>(total == 0 ? 1 : total);
  char* text = data->text.get();
  std::int64_t position = 0;
  data->offsets64[0] = 0;
  for (std::uint64_t row = 0; row < column.size(); ++row) {
    if (row % kRowsBetweenChecks == 0) throw_if_cancelled();
    if (!column.is_null(row)) {
      const std::string_view value = column.text(row);
      std::memcpy(text + position, value.data(), value.size());
      position += static_cast<std::int64_t>(value.size());
    }
    // Written for null rows too, which repeat the previous offset and so have no bytes: "ab",
    // null, "cde" gives 0, 2, 2, 5.
    data->offsets64[row + 1] = position;
  }
  data->buffers = {validity_of(column), data->offsets64.data(), text};
  // Only the validity is borrowed here; offsets and text belong to the ExportedArray.
  data->keep_alive = column.validity();
  publish_array(std::move(data), length_of(column), static_cast<std::int64_t>(column.null_count()),
                out);
}

}  // namespace pelto
