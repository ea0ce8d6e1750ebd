// TableData's column, null and value operations: each takes the arguments of the Frame-based
// function of the same name without the frame, converts them under the interpreter lock, and
// runs the work without it (Ctrl-C stops a large one).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include "bindings/value_conversion.h"
#include "pelto_native/kernel_support.h"
#include "pelto_native/registration.h"
#include "table/table_columns.h"
#include "table/table_conversions.h"
#include "table/table_nulls.h"

namespace py = pybind11;

namespace pelto::native {

namespace {

using Names = std::vector<std::string>;
using CountedTable = py::typing::Tuple<TableData, CountsDict>;

// Builds Python objects, so it needs the interpreter lock. Callers pass it the finished result of
// unlocked_on, so the tuple and the dict are made after the unlocked work has ended.
CountedTable counted(TableConversion done) {
  return py::make_tuple(std::move(done.table), counts_dict(done.failures));
}

// Reads the name from the type object without running Python code: 3 gives "int", None gives
// "NoneType".
std::string type_name_of(const py::handle& value) {
  return Py_TYPE(value.ptr())->tp_name;
}

// The Table's rule for a fill value: a bool fills bool columns, an int int64, float64, date
// and timestamp columns (their storage), a float float64 columns, a str text columns.
bool fill_fits(LogicalType type, const py::handle& value) {
  PyObject* object = value.ptr();
  // Must come before the int test: Python's bool is a subclass of int, so True would otherwise be
  // accepted for an int64 or date column.
  if (PyBool_Check(object)) return type == LogicalType::BOOL;
  // PyIndex_Check also lets in integer-like objects that are not int, such as NumPy integers. A
  // float subclass that defines __index__ still counts as a float.
  if (PyLong_Check(object) || (PyIndex_Check(object) && !PyFloat_Check(object))) {
    // A list of exclusions, so a LogicalType added later takes ints unless it is named here. A NUL
    // column is refused by each branch, which leaves None as the one value it can be given.
    return type != LogicalType::STRING && type != LogicalType::BOOL && type != LogicalType::NUL;
  }
  if (PyFloat_Check(object)) return type == LogicalType::FLOAT64;
  return PyUnicode_Check(object) && type == LogicalType::STRING;
}

// Error messages show a UTC timestamp column under the plain timestamp name.
std::string shown_type(LogicalType type) {
  return logical_type_name(type == LogicalType::TIMESTAMP_UTC ? LogicalType::TIMESTAMP : type);
}

// Goes through the dict twice: first to gather the names, so that one call finds all positions,
// then to check and convert each value against its column's type. A TypeError leaves before any
// filling starts.
TableData fill_from_python(const TableData& table,
                           const py::typing::Dict<py::str, py::object>& values) {
  ColumnFills fills;
  Names names;
  for (const auto& [key, value] : values) {
    // Checked before the cast, because pybind11's conversion to std::string would also accept
    // bytes.
    if (!py::isinstance<py::str>(key)) {
      throw py::type_error("fill_nulls takes column names (str), not " + type_name_of(key));
    }
    names.push_back(key.cast<std::string>());
  }
  // Positions come back in the order of names, which is the dict's order, so one index serves
  // names, positions and the second pass. A name whose value is None is looked up too.
  const auto positions = table_column_positions(table, names);
  std::size_t i = 0;
  for (const auto& [key, value] : values) {
    const TableColumn& column = table.column(positions[i]);
    if (!value.is_none()) {
      if (!fill_fits(column.type, value)) {
        throw py::type_error("fill value " + py::repr(value).cast<std::string>() +
                             " does not fit column " + py::repr(key).cast<std::string>() +
                             " of type " + shown_type(column.type));
      }
      // Converted here because this needs the lock, which the work at the end runs without.
      fills.emplace_back(
          names[i], bindings::fill_value_from_python(py::reinterpret_borrow<py::object>(value)));
    }
    // Advances for None as well. With {"a": None, "b": 1}, "a" adds no fill at index 0, and "b"
    // must still find names[1] and positions[1].
    ++i;
  }
  return unlocked_on(table, [&] { return fill_nulls(table, fills); });
}

// Checks only that both sides are str and keeps the dict's order. Empty or clashing new names pass
// through to rename_columns, which sees the whole mapping at once.
RenameMapping rename_mapping(const TextDict& mapping) {
  RenameMapping renames;
  for (const auto& [old_name, new_name] : mapping) {
    if (!py::isinstance<py::str>(old_name)) {
      throw py::type_error("mapping takes a column name (str), not " + type_name_of(old_name));
    }
    // None is refused here too, as "NoneType": a rename has no value that means "leave this
    // column".
    if (!py::isinstance<py::str>(new_name)) {
      throw py::type_error("new column names are str, not " + type_name_of(new_name));
    }
    renames.emplace_back(old_name.cast<std::string>(), new_name.cast<std::string>());
  }
  return renames;
}

}  // namespace

// The methods share one pattern: Python arguments become C++ values first, then unlocked_on runs
// the row work on them. A lambda given to unlocked_on must not touch Python objects.
void define_table_values(py::class_<TableData>& table) {
  table
      .def(
          "drop_nulls",
          [](const TableData& self, const std::optional<Names>& subset) {
            // Capturing by reference is enough, since the call returns the finished table while
            // self and subset are still alive.
            return unlocked_on(self, [&] { return drop_nulls(self, subset); });
          },
          py::arg("subset") = py::none(),
          "Without the rows holding a null in any column of subset (None: every column).")
      .def("fill_nulls", &fill_from_python, py::arg("values"),
           "Each named column's nulls filled with its value (None leaves it): a bool fills "
           "bool, an int int64, float64, date and timestamp columns (their int64 storage), a "
           "float float64, a str text; TypeError for a value the column's type does not take.")
      .def(
          "rename",
          [](const TableData& self, const TextDict& mapping) {
            // Runs with the lock held, as select and drop do: the columns share their storage, so
            // the work grows with the number of columns, not rows.
            return rename_columns(self, rename_mapping(mapping));
          },
          py::arg("mapping"),
          "Columns renamed all at once (a swap is fine), sharing their storage; KeyError for "
          "an unknown name, ValueError for an empty name or two columns of one name.")
      .def(
          "select",
          [](const TableData& self, const Names& names) { return select_columns(self, names); },
          py::arg("columns"), "These columns in this order, sharing their storage.")
      .def(
          "drop",
          [](const TableData& self, const Names& names) { return drop_columns(self, names); },
          py::arg("columns"), "Every column but these, sharing their storage.")
      .def(
          "cast_strict",
          [](const TableData& self, const TextDict& mapping, bool errors_null) {
            // Read into C++ values before unlocked_on, as walking a Python dict needs the lock.
            const CastMapping targets = text_mapping(mapping, "the cast mapping");
            return counted(
                unlocked_on(self, [&] { return cast_strict(self, targets, errors_null); }));
          },
          py::arg("mapping"), py::arg("errors_null"),
          "As pelto._native.cast_strict: the cast table and per cast column the cells that "
          "became nulls. A date or timestamp cast to 'string' is ISO 8601 text, to a number "
          "its storage; to 'bool' a ValueError.")
      .def(
          "parse_numbers",
          [](const TableData& self, const Names& columns, const std::string& thousands,
             const std::string& decimal, bool errors_null) {
            // Filled by position: thousands first, then decimal. Both are strings, so swapping
            // them would still compile.
            const NumberFormat format{thousands, decimal};
            return counted(unlocked_on(
                self, [&] { return parse_numbers(self, columns, format, errors_null); }));
          },
          py::arg("columns"), py::arg("thousands"), py::arg("decimal"), py::arg("errors_null"),
          "As pelto._native.parse_numbers: the parsed table and the failures per column.")
      .def(
          "parse_dates",
          [](const TableData& self, const Names& columns, const std::optional<Names>& formats,
             bool errors_null, std::optional<std::int64_t> assume_offset_minutes) {
            // Both optionals are passed on as they are, so an offset of 0 minutes stays distinct
            // from None.
            return counted(unlocked_on(self, [&] {
              return parse_dates(self, columns, formats, errors_null, assume_offset_minutes);
            }));
          },
          py::arg("columns"), py::arg("formats"), py::arg("errors_null"),
          py::arg("assume_offset_minutes") = py::none(),
          "As pelto._native.parse_dates: the parsed table, whose parsed columns have their "
          "date or timestamp type, and the failures per column.")
      .def(
          "format_temporal",
          [](const TableData& self, const KindList& kinds) {
            // The kinds are matched to the table's columns while the lock is held; the unlocked
            // formatting then uses only by_position.
            const ColumnKinds by_position = column_kinds(self, kinds);
            return unlocked_on(self, [&] { return format_temporal(self, by_position); });
          },
          py::arg("kinds"),
          "The int64-stored columns whose position has a kind in kinds (one entry per "
          "column, None for none) as ISO 8601 text columns.");
}

}  // namespace pelto::native
