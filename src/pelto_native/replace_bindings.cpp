// replace_values: the Python mapping read once per column, with that column's value rules.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include "clean/named_columns.h"
#include "clean/replace_values.h"
#include "pelto_native/kernel_support.h"
#include "pelto_native/registration.h"
#include "table/table_columns.h"
#include "table/table_replace.h"

namespace py = pybind11;

namespace pelto::native {

namespace {

// Both halves of a pair end up here: cell_for calls it for a key as well as for a value that the
// column cannot hold. The message gives the value's repr and its Python type name, so the text '1'
// offered to an int64 column reads as '1' (str) and can be told from the number 1.
[[noreturn]] void raise_wrong_type(const std::string& column, DType type, const py::handle& value) {
  throw py::type_error("column '" + column + "' is " + dtype_name(type) + "; cannot replace with " +
                       py::repr(value).cast<std::string>() + " (" + Py_TYPE(value.ptr())->tp_name +
                       ")");
}

// str for text, int for int64, float or int for float64, bool for bool; None everywhere.
CellValue cell_for(const std::string& column, DType type, const py::handle& value) {
  // A borrowed pointer: the caller's handle keeps the object alive, and nothing here changes its
  // reference count.
  PyObject* object = value.ptr();
  // None is settled before the switch on the type, so a key or value of None becomes NoValue
  // whatever the column holds.
  if (object == Py_None) return NoValue{};
  // Python's bool is a subclass of int, so PyLong_Check also accepts True. Without the exclusion
  // True would be stored as 1 in an int64 column and as 1.0 in a float64 one; with it both are
  // refused.
  const bool is_bool = PyBool_Check(object);
  const bool is_int = PyLong_Check(object) && !is_bool;
  switch (type) {
    case DType::STRING:
      if (PyUnicode_Check(object)) return value.cast<std::string>();
      break;
    case DType::INT64:
      if (is_int) {
        // An int outside the int64 range sets overflow to 1 or -1 and raises nothing itself. For
        // 2**63 overflow is 1 and the caller gets a ValueError naming the column; unchecked, the
        // call's return value of -1 would pass for the number.
        int overflow = 0;
        const long long number = PyLong_AsLongLongAndOverflow(object, &overflow);
        if (overflow != 0) {
          throw py::value_error("column '" + column + "': " + py::repr(value).cast<std::string>() +
                                " does not fit in int64");
        }
        return static_cast<std::int64_t>(number);
      }
      break;
    case DType::FLOAT64:
      // An int is widened here, so a key of 2 matches as 2.0.
      if (PyFloat_Check(object) || is_int) return value.cast<double>();
      break;
    case DType::BOOL:
      if (is_bool) return object == Py_True;
      break;
    default:
      break;
  }
  // Reached by each break above: the object's type does not suit the column, or the column's type
  // has no case.
  raise_wrong_type(column, type, value);
}

using PythonMapping = py::typing::Dict<py::object, py::object>;

// Each named column's pairs, read with the rules of its storage type.
template <class TypeOf>
std::vector<ColumnReplacements> replacements_of(const std::vector<std::string>& columns,
                                                const PythonMapping& mapping,
                                                const TypeOf& type_of) {
  // The mapping is read again for each column, because one Python key can become different cells:
  // 1 is an integer for an int64 column and 1.0 for a float64 one. A pair that does not suit one
  // of the named columns throws, so the call fails before any replacement is made.
  std::vector<ColumnReplacements> replacements;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // type_of takes the index into columns, not a position in the table; the callers translate it
    // through their positions.
    const DType type = type_of(i);
    ColumnReplacements entry{columns[i], {}};
    for (const auto& [from, to] : mapping) {
      entry.pairs.emplace_back(cell_for(columns[i], type, from), cell_for(columns[i], type, to));
    }
    replacements.push_back(std::move(entry));
  }
  return replacements;
}

Frame replace_from_python(const Frame& frame, const std::vector<std::string>& columns,
                          const PythonMapping& mapping) {
  // Positions come first since the type lookup below indexes them. All reading of Python objects
  // ends with replacements_of; the work passed to unlocked_on sees C++ values alone and so needs
  // no interpreter lock.
  const auto positions = named_column_positions(frame, columns);
  const auto replacements = replacements_of(
      columns, mapping, [&](std::size_t i) { return frame.column(positions[i]).dtype(); });
  return unlocked_on(frame,
                     [&](const Frame& snapshot) { return replace_values(snapshot, replacements); });
}

TableData replace_in_table(const TableData& table, const std::vector<std::string>& columns,
                           const PythonMapping& mapping) {
  const auto positions = table_column_positions(table, columns);
  const auto replacements = replacements_of(columns, mapping, [&](std::size_t i) {
    // The storage type, not the logical one, picks the rules in cell_for, so a date column takes
    // Python ints, and a datetime.date object raises TypeError.
    return storage_type_of(table.column(positions[i]).type);
  });
  return unlocked_on(table, [&] { return replace_values(table, replacements); });
}

}  // namespace

void define_table_replace(py::class_<TableData>& table) {
  table.def("replace_values", &replace_in_table, py::arg("columns"), py::arg("mapping"),
            "As pelto._native.replace_values; dates and timestamps take their int64 storage.");
}

void register_replace(py::module_& module) {
  module.def("replace_values", &replace_from_python, py::arg("frame"), py::arg("columns"),
             py::arg("mapping"),
             "Exact values of the named columns replaced: keys and values are of the column's "
             "type (str, int, float or int, bool); a value of None makes a null, a key of None "
             "replaces the nulls. TypeError for a key or value of another type.");
}

}  // namespace pelto::native
