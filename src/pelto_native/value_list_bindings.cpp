// A column's values as a Python list for Table.to_list: built under the interpreter lock, as
// every item is a Python object, with Ctrl-C let in between blocks of rows.
#include <pybind11/pybind11.h>
#include <pybind11/typing.h>

#include <string>

#include "bindings/column_values.h"
#include "core/frame.h"
#include "pelto_native/registration.h"

namespace py = pybind11;

namespace pelto::native {

void register_value_lists(py::module_& module) {
  module.def(
      "column_values",
      [](const Frame& frame, const std::string& name) {
        const auto check_signals = [] {
          if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        };
        return py::typing::List<py::object>(
            bindings::column_values(frame.column(name), check_signals));
      },
      py::arg("frame"), py::arg("name"),
      "The values of the column the name selects (the last of repeated names), None for nulls; "
      "Ctrl-C stops it.");
}

}  // namespace pelto::native
