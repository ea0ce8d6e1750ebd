// Release of exported arrays: children first (unless a consumer moved them out), then the
// owned buffers and the keep-alive.
#include "interop/exported_array.h"

namespace pelto {

namespace {

// Gives ArrowArray consumers a single release call that frees an array and what it owns.
// publish_array moves an ExportedArray into private_data; release_array takes it back, marks the
// array released and deletes it, which releases the remaining children.
void release_array(ArrowArray* array) {
  std::unique_ptr<ExportedArray> data(static_cast<ExportedArray*>(array->private_data));
  array->release = nullptr;
}

}  // namespace

ExportedArray::~ExportedArray() {
  for (ArrowArray& child : children) {
    if (child.release != nullptr) child.release(&child);
  }
}

// The pointers stored in `out` lead into vectors of `data`, so these must not grow afterwards.
// Ownership passes in the last step.
void publish_array(std::unique_ptr<ExportedArray> data, std::int64_t length,
                   std::int64_t null_count, ArrowArray* out) {
  out->length = length;
  out->null_count = null_count;
  out->offset = 0;
  out->n_buffers = static_cast<std::int64_t>(data->buffers.size());
  out->n_children = static_cast<std::int64_t>(data->children.size());
  out->buffers = data->buffers.empty() ? nullptr : data->buffers.data();
  out->children = data->child_pointers.empty() ? nullptr : data->child_pointers.data();
  out->dictionary = nullptr;
  out->release = &release_array;
  out->private_data = data.release();
}

const void* empty_buffer() {
  alignas(64) static const std::uint64_t zeros[8] = {};
  return zeros;
}

}  // namespace pelto
