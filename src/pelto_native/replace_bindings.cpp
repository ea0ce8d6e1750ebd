// replace_values: the Python mapping read once per column, with that column's value rules.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include "clean/named_columns.h"
#include "clean/replace_values.h"
#include "pelto_native/kernel_support.h"
#include "pelto_native/registration.h"

namespace py = pybind11;

namespace pelto::native {

namespace {

// Turns a Python dict of replacements into typed cell pairs for each named column and passes them
// to replace_values over a snapshot of the frame. Every key and value goes through cell_for, which
// checks the Python type against the column's dtype and gives a CellValue, or ends in the
// TypeError raised here. The mapping is read in full before unlocked_on starts the replacing, so a
// key or value that does not fit one column stops the call before a cell of another has changed.
[[noreturn]] void raise_wrong_type(const Column& column, const py::handle& value) {
  throw py::type_error("column '" + column.name() + "' is " + dtype_name(column.dtype()) +
                       "; cannot replace with " + py::repr(value).cast<std::string>() + " (" +
                       Py_TYPE(value.ptr())->tp_name + ")");
}

// str for text, int for int64, float or int for float64, bool for bool; None everywhere.
CellValue cell_for(const Column& column, const py::handle& value) {
  PyObject* object = value.ptr();
  if (object == Py_None) return NoValue{};
  // Python's bool is a subclass of int, so PyLong_Check accepts True as well; without the
  // exclusion True would enter an int64 column as 1 and a float64 column as 1.0.
  const bool is_bool = PyBool_Check(object);
  const bool is_int = PyLong_Check(object) && !is_bool;
  switch (column.dtype()) {
    case DType::STRING:
      if (PyUnicode_Check(object)) return value.cast<std::string>();
      break;
    case DType::INT64:
      if (is_int) {
        // An int outside the range sets the flag instead of a Python exception, so the error can
        // name the column: 2**63 is refused, 2**63 - 1 passes.
        int overflow = 0;
        const long long number = PyLong_AsLongLongAndOverflow(object, &overflow);
        if (overflow != 0) {
          throw py::value_error("column '" + column.name() + "': " +
                                py::repr(value).cast<std::string>() + " does not fit in int64");
        }
        return static_cast<std::int64_t>(number);
      }
      break;
    case DType::FLOAT64:
      // An int is widened to double and may round: 2**53 + 1 becomes 2**53.
      if (PyFloat_Check(object) || is_int) return value.cast<double>();
      break;
    case DType::BOOL:
      if (is_bool) return object == Py_True;
      break;
    default:
      break;
  }
  raise_wrong_type(column, value);
}

Frame replace_from_python(const Frame& frame, const std::vector<std::string>& columns,
                          const py::typing::Dict<py::object, py::object>& mapping) {
  const auto positions = named_column_positions(frame, columns);
  std::vector<ColumnReplacements> replacements;
  // The mapping is converted again for each column because one key can give different cells: 1 is
  // an int64 for one column and the double 1.0 for another.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const Column& column = frame.column(positions[i]);
    ColumnReplacements entry{columns[i], {}};
    for (const auto& [from, to] : mapping) {
      entry.pairs.emplace_back(cell_for(column, from), cell_for(column, to));
    }
    replacements.push_back(std::move(entry));
  }
  return unlocked_on(frame,
                     [&](const Frame& snapshot) { return replace_values(snapshot, replacements); });
}

}  // namespace

void register_replace(py::module_& module) {
  module.def("replace_values", &replace_from_python, py::arg("frame"), py::arg("columns"),
             py::arg("mapping"),
             "Exact values of the named columns replaced: keys and values are of the column's "
             "type (str, int, float or int, bool); a value of None makes a null, a key of None "
             "replaces the nulls. TypeError for a key or value of another type.");
}

}  // namespace pelto::native
