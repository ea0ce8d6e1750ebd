// The Python Frame class: queries, column references and column appends.
#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include <memory>

#include "bindings/column_handle.h"
#include "bindings/frame_from_dict.h"
#include "bindings/registration.h"
#include "bindings/value_conversion.h"

namespace py = pybind11;

namespace pelto::bindings {

namespace {

// A Column object that refers to the frame's own stored column and keeps the frame alive.
std::unique_ptr<ColumnHandle> reference_to(Frame& frame, std::uint64_t index) {
  frame.column(index);  // the range check, before any object is made
  // The frame arrived as an argument from Python, so this cast finds its existing Python object
  // and returns a new strong reference to it; the reference policy keeps pybind11 from copying the
  // frame or taking ownership. Held in the handle, that reference keeps the frame's address valid
  // for as long as the Column lives.
  py::object owner = py::cast(&frame, py::return_value_policy::reference);
  return std::make_unique<ColumnHandle>(std::move(owner), frame, index);
}

// Names decode strictly, so one that is not UTF-8 raises UnicodeDecodeError instead of coming back
// altered.
py::typing::List<py::str> names_to_python(const Frame& frame) {
  const auto names = frame.column_names();
  // Sized up front; the slots hold no object until the loop sets them by index.
  py::typing::List<py::str> result(static_cast<py::ssize_t>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    result[i] = text_to_python(names[i]);
  }
  return result;
}

py::typing::Dict<py::str, py::str> dtypes_to_python(const Frame& frame) {
  py::typing::Dict<py::str, py::str> result;
  for (const auto& [name, type] : frame.dtypes()) result[text_to_python(name)] = py::str(type);
  return result;
}

}  // namespace

void register_frame(py::module_& module) {
  py::class_<Frame>(module, "Frame")
      .def(py::init<>())
      .def("shape", &Frame::shape)
      .def("num_rows", &Frame::num_rows)
      .def("num_cols", &Frame::num_cols)
      .def("column_names", &names_to_python)
      .def("dtypes", &dtypes_to_python)
      .def("memory_usage", &Frame::memory_usage)
      .def("has_column", &Frame::has_column)
      .def("column_by_index", &reference_to)
      .def("column_by_name",
           [](Frame& frame, const std::string& name) {
             // The name is resolved to a position once; the Column keeps that position, not the
             // name.
             return reference_to(frame, frame.column_index(name));
           })
      .def("add_column",
           [](Frame& frame, ColumnHandle& column) { frame.add_column(column.column()); })
      .def("clone", &Frame::clone)
      .def_static("from_dict", &frame_from_dict, py::arg("cols_dict"),
                  py::arg("dtype_hints") = py::dict());
}

}  // namespace pelto::bindings
