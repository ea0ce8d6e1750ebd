// The seven cleaning functions, and the conversion of the fill_nulls value.
#include <pybind11/stl.h>

#include <string>

#include "bindings/registration.h"
#include "clean/transforms.h"

namespace py = pybind11;

namespace pelto::bindings {

namespace {

// None, then str (before bool and int), exact bool, int, float; then objects with __index__
// (NumPy integer scalars) as int and bytes or bytearray as text bytes, as Column.push_back
// takes them. Any other type is refused: read as no value it would fill nothing and look
// like success.
CellValue fill_value_from_python(const py::object& value) {
  PyObject* object = value.ptr();
  if (object == Py_None) return NoValue{};
  if (PyUnicode_Check(object)) return value.cast<std::string>();
  if (Py_IS_TYPE(object, &PyBool_Type)) return object == Py_True;
  if (PyLong_Check(object)) return value.cast<std::int64_t>();
  if (PyFloat_Check(object)) return PyFloat_AsDouble(object);
  if (PyIndex_Check(object)) {
    PyObject* index = PyNumber_Index(object);
    if (index == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(index).cast<std::int64_t>();
  }
  if (PyBytes_Check(object) || PyByteArray_Check(object)) return value.cast<std::string>();
  throw py::type_error("fill_nulls() value of type '" + std::string(Py_TYPE(object)->tp_name) +
                       "' is not supported; use None, str, bool, int, float or bytes");
}

Frame fill_nulls_from_python(const Frame& frame, const py::object& value, const Subset& subset) {
  return fill_nulls(frame, fill_value_from_python(value), subset);
}

// None is let through to the transforms and refused here with an empty RuntimeError, as
// the binding library reports a missing reference; the library itself would report it as
// a signature mismatch.
template <auto Transform>
struct TakingFrame;

template <class... Args, Frame (*Transform)(const Frame&, Args...)>
struct TakingFrame<Transform> {
  static Frame call(const Frame* frame, Args... args) {
    if (frame == nullptr) throw py::cast_error("");
    return Transform(*frame, args...);
  }
};

}  // namespace

void register_clean(py::module_& module) {
  const auto frame = py::arg("frame").none(true);
  const auto subset = py::arg("subset") = py::none();
  module.def("drop_nulls", &TakingFrame<&drop_nulls>::call, frame, subset);
  module.def("fill_nulls", &TakingFrame<&fill_nulls_from_python>::call, frame, py::arg("value"),
             subset);
  module.def("drop_duplicates", &TakingFrame<&drop_duplicates>::call, frame, subset,
             py::arg("keep") = "first");
  module.def("strip_whitespace", &TakingFrame<&strip_whitespace>::call, frame, subset);
  module.def("normalize_case", &TakingFrame<&normalize_case>::call, frame, subset,
             py::arg("case_type") = "lower");
  module.def("rename_columns", &TakingFrame<&rename_columns>::call, frame, py::arg("mapping"));
  module.def("cast_types", &TakingFrame<&cast_types>::call, frame, py::arg("mapping"));
}

}  // namespace pelto::bindings
