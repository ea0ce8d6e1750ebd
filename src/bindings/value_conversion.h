// Conversions of single values between Python objects and cell values.
#pragma once

#include <pybind11/pybind11.h>

#include "core/cell_value.h"

namespace pelto::bindings {

// None, exact bool, int, float, then str/bytes/bytearray; anything else raises pybind11's
// cast error. No fallback to str().
CellValue cell_from_python(pybind11::handle value);

// A fill_nulls value: None, then str (before bool and int), exact bool, int, float; then
// objects with __index__ (NumPy integer scalars) as int and bytes or bytearray as text bytes,
// as Column.push_back takes them. TypeError for any other type: read as no value it would
// fill nothing and look like success.
CellValue fill_value_from_python(const pybind11::object& value);

// How stored bytes that are not UTF-8 decode: strictly (UnicodeDecodeError) where a value goes
// back to the caller, as escapes where it is only shown and must never fail.
enum class Utf8Errors { STRICT, ESCAPE };

// None, str, int, float or bool.
pybind11::object cell_to_python(const CellValue& value, Utf8Errors errors = Utf8Errors::STRICT);

// The UTF-8 decoding of stored bytes.
pybind11::str text_to_python(std::string_view text, Utf8Errors errors = Utf8Errors::STRICT);

}  // namespace pelto::bindings
