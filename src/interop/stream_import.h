// What every importer of an Arrow table checks and says the same way: the top level is a struct
// of columns, and a stream that fails names its producer's message.
#pragma once

#include "interop/arrow_c_data.h"

namespace pelto {

// Throws ArrowTypeError when `schema` is not a struct (record batch) of columns.
void check_table_schema(const ArrowSchema& schema);

// Throws std::runtime_error with the stream's last error, or the code when it has none.
[[noreturn]] void stream_failed(ArrowArrayStream& stream, int code);

}  // namespace pelto
