// A Frame as Arrow C data: a struct schema, a struct array (one child per column) and a
// stream of that one array. No Python here: the caller supplies what keeps the frame alive.
#pragma once

#include <vector>

#include "core/frame.h"
#include "interop/arrow_c_data.h"
#include "interop/exported_array.h"
#include "interop/schema_export.h"
#include "interop/temporal_arrow.h"

namespace pelto {

// The fields of the frame's columns, after the checks every export makes. Throws
// std::invalid_argument for a name that is not valid UTF-8, a column whose type tag matches
// no type, and columns of different lengths. A column with a kind in `kinds` (indexed by
// position; shorter lists leave the rest alone) gets its temporal format and must be INT64
// (std::invalid_argument otherwise).
std::vector<ArrowField> arrow_fields(const Frame& frame, const ColumnKinds& kinds = {});

void export_frame_schema(const Frame& frame, ArrowSchema* out, const ColumnKinds& kinds = {});

// The arrays of INT64 and FLOAT64 columns point into their storage (see exports_in_place)
// and hold `keep_alive` until released.
void export_frame_array(const Frame& frame, ExportKeepAlive keep_alive, ArrowArray* out,
                        const ColumnKinds& kinds = {});

// A stream of one batch. The batch is built here, from the frame as it is now, so reading
// the stream never touches the frame: a consumer may read it on any thread, and later
// changes to the frame cannot tear it.
void export_frame_stream(const Frame& frame, ExportKeepAlive keep_alive, ArrowArrayStream* out,
                         const ColumnKinds& kinds = {});

}  // namespace pelto
