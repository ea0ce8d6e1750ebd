// The Python Column class: construction, core reads and appends.
#include "bindings/column_bindings.h"

#include <memory>

#include "bindings/column_export.h"
#include "bindings/registration.h"
#include "bindings/value_conversion.h"

namespace py = pybind11;

namespace pelto::bindings {

namespace {

// Builds the Python Column class on ColumnHandle: the lambdas and helpers reach the Column through
// handle.column() on each call. Appended values pass through cell_from_python, and values read
// back pass through cell_to_python, with nulls handled apart in both directions.
void push_python_value(ColumnHandle& handle, py::handle value) {
  // Convert before touching the column, so a refused value leaves it unchanged.
  const CellValue cell = cell_from_python(value);
  Column& column = handle.column();
  if (cell.index() == CELL_NONE) {
    column.push_null();
  } else {
    column.push_back(cell);
  }
}

// The null mask is asked first, so a null row gives None and its stored value is never converted.
py::object python_value_at(ColumnHandle& handle, std::uint64_t i) {
  const Column& column = handle.column();
  if (column.is_null(i)) return py::none();
  return cell_to_python(column.at(i));
}

}  // namespace

void register_column(py::module_& module) {
  ColumnClass column_class(module, "Column");
  column_class
      .def(py::init([](std::string name, DType dtype) {
             // The Python object owns the handle, and the new Column is moved into it.
             return std::make_unique<ColumnHandle>(Column(std::move(name), dtype));
           }),
           py::arg("name"), py::arg("dtype"))
      .def("name", [](ColumnHandle& self) { return text_to_python(self.column().name()); })
      .def("dtype", [](ColumnHandle& self) { return self.column().dtype(); })
      .def("size", [](ColumnHandle& self) { return self.column().size(); })
      .def("is_null", [](ColumnHandle& self, std::uint64_t i) { return self.column().is_null(i); })
      .def("memory_usage", [](ColumnHandle& self) { return self.column().memory_usage(); })
      .def("push_null", [](ColumnHandle& self) { self.column().push_null(); })
      .def("push_back", &push_python_value)
      .def("at", &python_value_at);
  // Adds the export methods to the same class object, so they appear on Column beside those above.
  add_column_exports(column_class);
}

}  // namespace pelto::bindings
