// An Arrow stream of one batch that was built beforehand: reading the stream never touches
// the table it came from, so a consumer may read it on any thread.
#pragma once

#include <vector>

#include "interop/arrow_c_data.h"
#include "interop/schema_export.h"

namespace pelto {

// Takes `batch` (its release moves to the stream, or it is released on failure) and the
// fields of its schema.
void export_batch_stream(std::vector<ArrowField> fields, ArrowArray& batch, ArrowArrayStream* out);

}  // namespace pelto
