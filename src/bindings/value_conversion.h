// Conversions of single values between Python objects and cell values.
#pragma once

#include <pybind11/pybind11.h>

#include "core/cell_value.h"

namespace pelto::bindings {

// None, exact bool, int, float, then str/bytes/bytearray; anything else raises pybind11's
// cast error. No fallback to str().
CellValue cell_from_python(pybind11::handle value);

// None, str (strict UTF-8), int, float or bool.
pybind11::object cell_to_python(const CellValue& value);

// Strict UTF-8 decoding of stored bytes; raises UnicodeDecodeError.
pybind11::str text_to_python(std::string_view text);

}  // namespace pelto::bindings
