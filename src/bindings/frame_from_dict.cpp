// Frame.from_dict: type decision per column, typed conversion loops, equal lengths.
#include "bindings/frame_from_dict.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "bindings/value_conversion.h"

namespace py = pybind11;

namespace pelto::bindings {

namespace {

// A private copy of the cells: conversions may run Python code (__str__, __index__) that
// could otherwise resize the caller's list under the loop. A list (or subclass) is copied
// by slice, so its own __iter__ is not consulted.
py::list cells_of(const py::handle& value) {
  PyObject* copy = PyList_Check(value.ptr())
                       ? PyList_GetSlice(value.ptr(), 0, PyList_GET_SIZE(value.ptr()))
                       : PySequence_List(value.ptr());
  if (copy == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::list>(copy);
}

DType type_of_first_value(const py::list& cells) {
  for (const py::handle cell : cells) {
    PyObject* object = cell.ptr();
    if (object == Py_None) continue;
    if (Py_IS_TYPE(object, &PyBool_Type)) return DType::BOOL;
    if (PyLong_Check(object)) return DType::INT64;
    if (PyFloat_Check(object)) return DType::FLOAT64;
    return DType::STRING;
  }
  return DType::STRING;
}

bool bool_of(PyObject* cell) {
  if (cell == Py_True) return true;
  if (cell == Py_False) return false;
  return py::handle(cell).cast<bool>();  // numeric truth values only
}

std::int64_t int64_of(PyObject* cell) {
  if (PyLong_CheckExact(cell)) {
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(cell, &overflow);
    if (overflow == 0 && !(value == -1 && PyErr_Occurred())) return value;
    PyErr_Clear();
  }
  return py::handle(cell).cast<std::int64_t>();  // refuses floats; the library's cast error
}

double float64_of(PyObject* cell) {
  if (PyFloat_CheckExact(cell)) return PyFloat_AS_DOUBLE(cell);
  return py::handle(cell).cast<double>();
}

std::string string_of(PyObject* cell) {
  if (PyUnicode_CheckExact(cell)) {
    Py_ssize_t length = 0;
    if (const char* utf8 = PyUnicode_AsUTF8AndSize(cell, &length)) {
      return std::string(utf8, static_cast<std::size_t>(length));
    }
    PyErr_Clear();  // a lone surrogate: report it as the cast error below
  }
  return py::str(cell).cast<std::string>();  // an exception from str() passes through
}

template <class Vector, class Convert>
Column typed_column(std::string name, DType type, const py::list& cells, Convert convert) {
  const auto n = static_cast<std::size_t>(PyList_GET_SIZE(cells.ptr()));
  Vector values;
  values.reserve(n);
  NullMask mask;
  mask.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    PyObject* cell = PyList_GET_ITEM(cells.ptr(), static_cast<Py_ssize_t>(i));
    const bool is_null = cell == Py_None;
    if (is_null) {
      values.emplace_back();
    } else {
      values.push_back(convert(cell));
    }
    mask.push_back(is_null);
  }
  return Column(std::move(name), type, std::move(values), std::move(mask));
}

Column null_type_column(std::string name, const py::list& cells) {
  NullMask mask;
  mask.reserve(static_cast<std::size_t>(PyList_GET_SIZE(cells.ptr())));
  for (const py::handle cell : cells) {
    const bool is_null = cell.is_none();
    if (!is_null) string_of(cell.ptr());  // converted as for STRING, so the same cells fail
    mask.push_back(is_null);
  }
  return Column(std::move(name), DType::NULL_TYPE, NoValue{}, std::move(mask));
}

Column build_column(std::string name, DType type, const py::list& cells) {
  switch (type) {
    case DType::BOOL:
      return typed_column<BoolVector>(std::move(name), type, cells, bool_of);
    case DType::INT64:
      return typed_column<Int64Vector>(std::move(name), type, cells, int64_of);
    case DType::FLOAT64:
      return typed_column<Float64Vector>(std::move(name), type, cells, float64_of);
    case DType::NULL_TYPE:
      return null_type_column(std::move(name), cells);
    default:
      // STRING, and a hint that names no member (DType(7)): such a column gets the
      // nothing storage and fails its type test on use, as one built by hand would.
      if (type != DType::STRING) return Column(std::move(name), type);
      return typed_column<StringVector>(std::move(name), type, cells, string_of);
  }
}

DType hint_of(const py::handle& hint) {
  // None passes the library's type check and fails only at the reference step; report it
  // as that step's RuntimeError (empty message), not as an unmatched signature.
  if (hint.is_none()) throw std::runtime_error("");
  return hint.cast<DType>();
}

struct FirstColumn {
  py::str name;
  std::size_t length;
};

void check_length(const std::optional<FirstColumn>& first, const py::str& name,
                  std::size_t length) {
  if (!first || first->length == length) return;
  throw py::value_error("All columns must have the same length: column '" +
                        name.cast<std::string>() + "' has " + std::to_string(length) +
                        " values, but column '" + first->name.cast<std::string>() + "' has " +
                        std::to_string(first->length));
}

}  // namespace

Frame frame_from_dict(const py::typing::Dict<py::object, py::object>& cols_dict,
                      const py::typing::Dict<py::str, DType>& dtype_hints) {
  // A snapshot of the entries holds strong references even if a conversion mutates the dict.
  const auto entries = py::reinterpret_steal<py::list>(PyDict_Items(cols_dict.ptr()));
  if (!entries) throw py::error_already_set();
  Frame frame;
  std::optional<FirstColumn> first;
  for (const py::handle entry : entries) {
    const py::handle key = PyTuple_GET_ITEM(entry.ptr(), 0);
    std::string name = key.cast<std::string>();
    const py::list cells = cells_of(PyTuple_GET_ITEM(entry.ptr(), 1));
    const py::str python_name = text_to_python(name);
    std::optional<DType> hint;
    if (dtype_hints.contains(python_name)) hint = hint_of(dtype_hints[python_name]);
    const auto length = static_cast<std::size_t>(PyList_GET_SIZE(cells.ptr()));
    check_length(first, python_name, length);
    if (!first) first = FirstColumn{python_name, length};
    const DType type = hint ? *hint : type_of_first_value(cells);
    frame.add_column(build_column(std::move(name), type, cells));
  }
  return frame;
}

}  // namespace pelto::bindings
