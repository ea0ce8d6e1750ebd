// Python value <-> CellValue.
#include "bindings/value_conversion.h"

#include <cstdint>
#include <string>

#include "core/overloaded.h"

namespace py = pybind11;

namespace pelto::bindings {

CellValue cell_from_python(py::handle value) {
  PyObject* object = value.ptr();
  if (object == Py_None) return NoValue{};
  // Exact bool first: bool is a subclass of int.
  if (Py_IS_TYPE(object, &PyBool_Type)) return object == Py_True;
  // Int subclasses pass too. A value outside the 64-bit range, such as 2**63, fails in the cast
  // instead of wrapping.
  if (PyLong_Check(object)) return value.cast<std::int64_t>();
  if (PyFloat_Check(object)) return PyFloat_AsDouble(object);
  return value.cast<std::string>();
}

CellValue fill_value_from_python(const py::object& value) {
  PyObject* object = value.ptr();
  if (object == Py_None) return NoValue{};
  if (PyUnicode_Check(object)) return value.cast<std::string>();
  if (Py_IS_TYPE(object, &PyBool_Type)) return object == Py_True;
  if (PyLong_Check(object)) return value.cast<std::int64_t>();
  if (PyFloat_Check(object)) return PyFloat_AsDouble(object);
  // Real ints have returned by now, so this serves other types with __index__.
  if (PyIndex_Check(object)) {
    PyObject* index = PyNumber_Index(object);
    // __index__ is Python code and may raise; its pending exception is carried on unchanged.
    if (index == nullptr) throw py::error_already_set();
    // PyNumber_Index returned a new reference; the stealing temporary releases it even if the cast
    // throws on a value too large for 64 bits.
    return py::reinterpret_steal<py::object>(index).cast<std::int64_t>();
  }
  // The bytes are taken without a UTF-8 check, so b"\xff" is accepted here and fails only when
  // decoded strictly later.
  if (PyBytes_Check(object) || PyByteArray_Check(object)) return value.cast<std::string>();
  throw py::type_error("fill_nulls() value of type '" + std::string(Py_TYPE(object)->tp_name) +
                       "' is not supported; use None, str, bool, int, float or bytes");
}

py::str text_to_python(std::string_view text, Utf8Errors errors) {
  // A null error handler means strict decoding. With ESCAPE, the invalid byte 0xFF becomes the
  // four characters \xff. The explicit size keeps embedded zero bytes.
  PyObject* decoded =
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()),
                           errors == Utf8Errors::ESCAPE ? "backslashreplace" : nullptr);
  if (decoded == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(decoded);
}

py::object cell_to_python(const CellValue& value, Utf8Errors errors) {
  // Only the text branch can meet undecodable bytes, so it alone uses the error mode.
  return std::visit(
      Overloaded{
          [](const NoValue&) -> py::object { return py::none(); },
          [errors](const std::string& text) -> py::object { return text_to_python(text, errors); },
          [](std::int64_t number) -> py::object { return py::int_(number); },
          [](double number) -> py::object { return py::float_(number); },
          [](bool flag) -> py::object { return py::bool_(flag); },
      },
      value);
}

}  // namespace pelto::bindings
