// The one-batch stream: the batch is handed out once, then the stream ends.
#include "interop/batch_stream.h"

#include <cerrno>
#include <memory>
#include <new>

namespace pelto {

namespace {

// Owns the batch until a consumer takes it. Copying is deleted because two copies would both
// release the same batch.
struct StreamData {
  StreamData() = default;
  StreamData(const StreamData&) = delete;
  StreamData& operator=(const StreamData&) = delete;
  ~StreamData() {
    // A null release means the batch was handed out, and its new owner releases it.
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
    // The fields stay in place, so the schema can be asked for more than once.
    export_struct_schema(stream_data(stream).fields, out);
    return 0;
  } catch (const std::bad_alloc&) {
    // An exception must not unwind into a C caller, so running out of memory is returned as an
    // errno code.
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
  // Frees the stream's data on return, and with it a batch that was never read.
  std::unique_ptr<StreamData> data(&stream_data(stream));
  stream->release = nullptr;
}

}  // namespace

void export_batch_stream(std::vector<ArrowField> fields, ArrowArray& batch, ArrowArrayStream* out) {
  std::unique_ptr<StreamData> data;
  try {
    data = std::make_unique<StreamData>();
  } catch (...) {
    // The batch belongs to this function from the call on, so it is released even when no stream
    // comes into being.
    batch.release(&batch);
    throw;
  }
  data->fields = std::move(fields);
  data->batch = batch;
  // The batch now has one owner, the stream data. Nothing after this line can throw, so `out` is
  // not left half filled.
  batch.release = nullptr;
  out->get_schema = &stream_schema;
  out->get_next = &stream_next;
  out->get_last_error = &stream_last_error;
  out->release = &release_stream;
  out->private_data = data.release();
}

}  // namespace pelto
