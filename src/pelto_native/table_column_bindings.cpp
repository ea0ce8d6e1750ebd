// A TableData column's values for Python: a frame of the module's Column for numbers and bools (its
// storage shared, so NumPy views read the table's memory), Python text straight from the
// views for text.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include <string>
#include <vector>

#include "pelto_native/registration.h"
#include "table/table_data.h"

namespace py = pybind11;

namespace pelto::native {

namespace {

constexpr std::uint64_t kRowsBetweenSignalChecks = 1 << 16;

const TableColumn& column_at(const TableData& table, std::uint64_t position) {
  if (position >= table.num_cols()) {
    throw py::index_error("Column position " + std::to_string(position) +
                          " is out of range for a table of " + std::to_string(table.num_cols()) +
                          " columns");
  }
  return table.column(position);
}

// A frame of the one column: Python reaches the module's columns through their frames.
Frame table_column(const TableData& table, std::uint64_t position) {
  column_at(table, position);
  return Frame({table.frame_column(position)});
}

// Text entering a table was checked, so decoding cannot fail.
py::typing::List<py::typing::Optional<py::str>> text_values(const TableData& table,
                                                            std::uint64_t position) {
  const auto* text = std::get_if<TextColumn>(&column_at(table, position).storage);
  if (text == nullptr) throw py::type_error("text_values takes a text column");
  py::typing::List<py::typing::Optional<py::str>> values(static_cast<py::ssize_t>(text->size()));
  for (std::uint64_t row = 0; row < text->size(); ++row) {
    // Ctrl-C stops a long list; the list is dropped with every item set so far.
    if (row % kRowsBetweenSignalChecks == 0 && PyErr_CheckSignals() != 0) {
      throw py::error_already_set();
    }
    PyObject* item;
    if (text->is_null(row)) {
      item = Py_NewRef(Py_None);
    } else {
      const std::string_view cell = text->text(row);
      item = PyUnicode_DecodeUTF8(cell.data(), static_cast<Py_ssize_t>(cell.size()), "strict");
      if (item == nullptr) throw py::error_already_set();
    }
    PyList_SET_ITEM(values.ptr(), static_cast<Py_ssize_t>(row), item);
  }
  return values;
}

TableData with_names(const TableData& table, const std::vector<std::string>& names) {
  if (names.size() != table.num_cols()) {
    throw py::value_error(
        "with_names takes one name per column: " + std::to_string(table.num_cols()) + ", not " +
        std::to_string(names.size()));
  }
  std::vector<TableColumn> columns = table.columns();  // storage shared
  for (std::size_t i = 0; i < columns.size(); ++i) columns[i].name = names[i];
  return TableData(std::move(columns), table.num_rows());
}

// Positions rather than names: a Table shows names that are not UTF-8 escaped, and finds
// its columns among those.
TableData columns_at(const TableData& table, const std::vector<std::uint64_t>& positions) {
  std::vector<TableColumn> columns;
  columns.reserve(positions.size());
  for (const std::uint64_t position : positions) columns.push_back(column_at(table, position));
  return TableData(std::move(columns), table.num_rows());
}

// The columns of every table side by side, in order: tables of one row count.
TableData side_by_side(const std::vector<TableData>& tables) {
  std::vector<TableColumn> columns;
  std::uint64_t rows = tables.empty() ? 0 : tables.front().num_rows();
  for (const TableData& table : tables) {
    if (table.num_rows() != rows) {
      throw py::value_error("side_by_side takes tables of one row count: " +
                            std::to_string(rows) + " and " + std::to_string(table.num_rows()));
    }
    columns.insert(columns.end(), table.columns().begin(), table.columns().end());
  }
  return TableData(std::move(columns), rows);
}

}  // namespace

void register_table_columns(py::module_& module) {
  module.def("table_column", &table_column, py::arg("table"), py::arg("position"),
             "A frame of column `position` of the table: numbers and bools share the table's "
             "storage, text is copied; dates and timestamps are their int64 storage.");
  module.def("with_names", &with_names, py::arg("table"), py::arg("names"),
             "The table with its columns named by position, every column's storage shared.");
  module.def("columns_at", &columns_at, py::arg("table"), py::arg("positions"),
             "The columns at these positions, in this order, their storage shared.");
  module.def("side_by_side", &side_by_side, py::arg("tables"),
             "The columns of the tables side by side, in order, their storage shared.");
  module.def("text_values", &text_values, py::arg("table"), py::arg("position"),
             "The texts of a text column as a list, None for nulls.");
}

}  // namespace pelto::native
