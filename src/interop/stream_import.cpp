/*
 * Turns the failures Arrow importers share into exceptions: a top-level format other than exactly
 * "+s", and a non-zero code from a stream callback.
 */
#include "interop/stream_import.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "interop/arrow_type.h"

namespace pelto {

void check_table_schema(const ArrowSchema& schema) {
  if (std::strcmp(schema.format, "+s") != 0) {
    throw ArrowTypeError(
        std::string("Arrow data to import must be a table: a struct (record batch) of columns, "
                    "not a column of format '") +
        schema.format + "'");
  }
}

void stream_failed(ArrowArrayStream& stream, int code) {
  // The text belongs to the stream, so it is copied into the exception here.
  const char* message = stream.get_last_error(&stream);
  throw std::runtime_error(
      "Reading the Arrow stream failed: " +
      (message != nullptr ? std::string(message) : "error code " + std::to_string(code)));
}

}  // namespace pelto
