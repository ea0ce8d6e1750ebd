// Expressions, sorting, value counts and concatenation for the Table. An expression arrives as
// the plan pelto.expressions compiles: nested tuples (op, name, symbol, text, regex, literal,
// values, children), types already checked against the table.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include <optional>
#include <unordered_map>

#include "bindings/value_conversion.h"
#include "clean/column_reading.h"
#include "clean/concat_pieces.h"
#include "clean/expression_eval.h"
#include "clean/named_columns.h"
#include "clean/sort_rows.h"
#include "clean/value_counts.h"
#include "core/column_concat.h"
#include "pelto_native/kernel_support.h"
#include "pelto_native/registration.h"
#include "table/table_concat.h"
#include "table/table_expressions.h"
#include "table/table_order.h"

namespace py = pybind11;

namespace pelto::native {

namespace {

// Typed so that the stub names it tuple[Any, ...].
using Plan = py::typing::Tuple<py::object, py::ellipsis>;

// The map is a function-local static, built on the first call and shared by reference afterwards,
// so looking up a node's operation costs one hash search. An ExpressionOp without an entry here
// can't be reached from a plan: node_from_plan rejects its name.
const std::unordered_map<std::string, ExpressionOp>& operations() {
  static const std::unordered_map<std::string, ExpressionOp> names = {
      {"column", ExpressionOp::COLUMN},
      {"literal", ExpressionOp::LITERAL},
      {"compare", ExpressionOp::COMPARE},
      {"arithmetic", ExpressionOp::ARITHMETIC},
      {"and", ExpressionOp::AND},
      {"or", ExpressionOp::OR},
      {"not", ExpressionOp::NOT},
      {"is_null", ExpressionOp::IS_NULL},
      {"is_not_null", ExpressionOp::IS_NOT_NULL},
      {"is_in", ExpressionOp::IS_IN},
      {"contains", ExpressionOp::CONTAINS},
      {"starts_with", ExpressionOp::STARTS_WITH},
      {"ends_with", ExpressionOp::ENDS_WITH},
      {"length", ExpressionOp::LENGTH}};
  return names;
}

// Turns one plan tuple, and through recursion its whole tree, into ExpressionNodes. It reads
// Python objects, so it must run while the interpreter lock is held; the bindings below finish it
// before they call unlocked_on. A "not" over an "is_null", for instance, gives a NOT node whose
// children hold one IS_NULL node.
ExpressionNode node_from_plan(const py::handle& plan) {
  const auto parts = plan.cast<py::tuple>();
  // The parts are read by fixed position, 0 to 7, so the length is checked before the first index.
  // A new part has to change this number, the reads below and the tuples built in Python together.
  if (parts.size() != 8) throw py::value_error("an expression plan has 8 parts");
  ExpressionNode node;
  const auto found = operations().find(parts[0].cast<std::string>());
  if (found == operations().end()) throw py::value_error("unknown expression operation");
  node.op = found->second;
  // Every part is converted whatever the operation, so a part the operation has no use for still
  // needs a value of the right type: None in place of the name, symbol or text fails the cast to a
  // string.
  node.name = parts[1].cast<std::string>();
  node.symbol = parts[2].cast<std::string>();
  node.text = parts[3].cast<std::string>();
  node.regex = parts[4].cast<bool>();
  node.literal = bindings::cell_from_python(parts[5]);
  for (const py::handle value : parts[6].cast<py::list>()) {
    node.values.push_back(bindings::cell_from_python(value));
  }
  // Children keep their order, which matters to operations whose two sides aren't interchangeable,
  // such as a comparison. The recursion goes as deep as the plan is nested.
  for (const py::handle child : parts[7].cast<py::list>()) {
    node.children.push_back(node_from_plan(child));
  }
  return node;
}

// Takes storage types only: a date or timestamp name is an error here, unlike in
// logical_type_named. The null type has no name either, so a column that is null in each frame
// must still be given one of these four.
DType dtype_named(const std::string& name) {
  if (name == "string") return DType::STRING;
  if (name == "int64") return DType::INT64;
  if (name == "float64") return DType::FLOAT64;
  if (name == "bool") return DType::BOOL;
  throw py::value_error("unknown column type " + name);
}

// The column as `type` for a concatenation: as it is, int64 widened to float64, or nulls
// where the frame lacks it.
Column piece_of(const Frame& frame, const std::string& name, DType type) {
  // The nulls number the frame's rows, which keeps later rows aligned: with frames of 3 and 2 rows
  // and the column only in the first, the result has 3 values followed by 2 nulls.
  if (!frame.has_column(name)) return null_column(name, type, frame.num_rows());
  const Column& column = frame.column(name);
  if (column.dtype() == type) return column;
  // A column of the null type has no values to convert, so it fits whichever type is wanted.
  if (column.dtype() == DType::NULL_TYPE) return null_column(name, type, column.size());
  // Widening goes one way. A float64 column with int64 wanted is a TypeError, so the caller has to
  // ask for float64 as soon as one frame has it.
  if (column.dtype() != DType::INT64 || type != DType::FLOAT64) {
    throw py::type_error("column '" + name + "' is " + dtype_name(column.dtype()) +
                         " in one table and " + dtype_name(type) + " in another");
  }
  return float64_of_int64(name, column);
}

// Builds each output column from one piece per frame, taken in the order of frames, so a row stays
// together across columns. Columns not listed in names are left out. The interpreter lock is held
// throughout, unlike in concat_of_tables.
Frame concat_frames(const std::vector<Frame>& frames, const std::vector<std::string>& names,
                    const std::vector<std::string>& types) {
  if (names.size() != types.size()) throw py::value_error("one type per column name");
  std::vector<Column> columns;
  for (std::size_t c = 0; c < names.size(); ++c) {
    const DType type = dtype_named(types[c]);
    std::vector<Column> pieces;
    for (const Frame& frame : frames) pieces.push_back(piece_of(frame, names[c], type));
    columns.push_back(concatenate_columns(names[c], type, pieces));
  }
  return Frame(std::move(columns));
}

// A type name as Table.dtypes gives it: a UTC timestamp is still a timestamp.
std::string shown_type(LogicalType type) {
  return type == LogicalType::TIMESTAMP_UTC ? logical_type_name(LogicalType::TIMESTAMP)
                                            : logical_type_name(type);
}

// The two sides of a mismatch by their shown names, or by their full ones where the shown
// names agree (a UTC timestamp against a plain one), so the message never names one type twice.
std::string mismatch_text(LogicalType known, LogicalType other) {
  // A date against a UTC timestamp has differing shown names and reads "date in one table and
  // timestamp in another". A plain against a UTC timestamp would show "timestamp" twice, so alike
  // is true and both sides get their full names.
  const bool alike = shown_type(known) == shown_type(other);
  const auto name = [alike](LogicalType type) {
    return alike ? logical_type_name(type) : shown_type(type);
  };
  return name(known) + " in one table and " + name(other) + " in another";
}

TableData concat_of_tables(const std::vector<TableData>& tables) {
  std::uint64_t rows = 0;
  for (const TableData& table : tables) rows += table.num_rows();
  try {
    // The total over all tables picks the way to run; a total equal to the limit still takes the
    // plain path below.
    if (rows > kRowsWorthWatching) {
      return run_interruptible([&tables] { return concat_tables(tables); });
    }
    // An exception from concat_tables destroys this guard while the stack unwinds, so the lock is
    // held again when the handler below builds its message with Python calls.
    const py::gil_scoped_release unlocked;
    return concat_tables(tables);
  } catch (const ConcatTypeMismatch& mismatch) {
    throw py::type_error("column " + std::string(py::repr(name_to_python(mismatch.name()))) +
                         " is " + mismatch_text(mismatch.known(), mismatch.other()));
  }
}

// Pairs names and directions by position and keeps the order of by. The lengths must agree, since
// descending is indexed with by's positions.
std::vector<SortKey> sort_keys(const std::vector<std::string>& by,
                               const std::vector<bool>& descending) {
  if (by.size() != descending.size()) throw py::value_error("one direction per column");
  std::vector<SortKey> keys;
  for (std::size_t i = 0; i < by.size(); ++i) keys.push_back({by[i], descending[i]});
  return keys;
}

// Compares against logical_type_name itself, so the accepted spellings can't drift from the ones
// shown elsewhere. A type missing from the list is refused even if it has a name. Only an absent
// name gives nullopt.
std::optional<LogicalType> logical_type_named(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  for (const LogicalType type :
       {LogicalType::STRING, LogicalType::INT64, LogicalType::FLOAT64, LogicalType::BOOL,
        LogicalType::DATE, LogicalType::TIMESTAMP, LogicalType::TIMESTAMP_UTC, LogicalType::NUL}) {
    if (logical_type_name(type) == *name) return type;
  }
  throw py::value_error("unknown logical type " + *name);
}

}  // namespace

// Adds the methods to a class registered by the caller. Each one converts its Python arguments
// first, then computes inside unlocked_on. The lambdas read self directly because a TableData
// never changes.
void define_table_conditions(py::class_<TableData>& table) {
  table
      .def(
          "evaluate_expression",
          [](const TableData& self, const Plan& plan, const std::string& name,
             const std::optional<std::string>& logical_type) {
            // The plan and the type name are decoded first, so a malformed one raises before any
            // row is evaluated.
            const ExpressionNode node = node_from_plan(plan);
            const std::optional<LogicalType> type = logical_type_named(logical_type);
            return unlocked_on(self, [&] {
              return TableData({evaluate_expression(self, node, name, type)}, self.num_rows());
            });
          },
          py::arg("plan"), py::arg("name"), py::arg("logical_type") = py::none(),
          "The expression's value in every row, as the one column, named `name`, of a table; "
          "a bare column shares its storage and keeps its type, any other result has its "
          "storage's type or logical_type ('date', 'timestamp', 'timestamp[UTC]') over int64.")
      .def(
          "filter_by_condition",
          [](const TableData& self, const Plan& plan) {
            const ExpressionNode node = node_from_plan(plan);
            return unlocked_on(self, [&] { return filter_by_condition(self, node); });
          },
          py::arg("plan"), "The rows where the condition is true.")
      .def(
          "sort_rows",
          [](const TableData& self, const std::vector<std::string>& by,
             const std::vector<bool>& descending, bool nulls_last) {
            const std::vector<SortKey> keys = sort_keys(by, descending);
            return unlocked_on(self, [&] { return sort_rows(self, keys, nulls_last); });
          },
          py::arg("by"), py::arg("descending"), py::arg("nulls_last"),
          "The rows in the order of the key columns; stable.")
      .def(
          "value_counts",
          [](const TableData& self, const std::string& column, const std::string& count_name,
             const std::string& first_name) {
            return unlocked_on(self,
                               [&] { return value_counts(self, column, count_name, first_name); });
          },
          py::arg("column"), py::arg("count_name"), py::arg("first_name") = "",
          "The column's values and how often each occurs, most frequent first; with "
          "first_name, each value's first row too.");
}

// The Frame counterparts of the methods above, plus both concatenations. A Frame can change while
// the lock is released, so these lambdas compute on the snapshot that unlocked_on hands them, not
// on the frame argument.
void register_conditions(py::module_& module) {
  module.def(
      "evaluate_expression",
      [](const Frame& frame, const Plan& plan, const std::string& name) {
        const ExpressionNode node = node_from_plan(plan);
        // Reading frame instead of snapshot in here would race with a Python thread appending to
        // it.
        return unlocked_on(frame, [&](const Frame& snapshot) {
          return Frame({evaluate_expression(snapshot, node, name)});
        });
      },
      py::arg("frame"), py::arg("plan"), py::arg("name"),
      "The expression's value in every row, as the one column, named `name`, of a frame.");
  module.def(
      "filter_by_condition",
      [](const Frame& frame, const Plan& plan) {
        const ExpressionNode node = node_from_plan(plan);
        return unlocked_on(
            frame, [&](const Frame& snapshot) { return filter_by_condition(snapshot, node); });
      },
      py::arg("frame"), py::arg("plan"), "The rows where the condition is true.");
  module.def(
      "sort_rows",
      [](const Frame& frame, const std::vector<std::string>& by,
         const std::vector<bool>& descending, bool nulls_last) {
        const std::vector<SortKey> keys = sort_keys(by, descending);
        return unlocked_on(
            frame, [&](const Frame& snapshot) { return sort_rows(snapshot, keys, nulls_last); });
      },
      py::arg("frame"), py::arg("by"), py::arg("descending"), py::arg("nulls_last"),
      "The rows in the order of the key columns; stable.");
  module.def(
      "value_counts",
      [](const Frame& frame, const std::string& column, const std::string& count_name,
         const std::string& first_name) {
        return unlocked_on(frame, [&](const Frame& snapshot) {
          return value_counts(snapshot, column, count_name, first_name);
        });
      },
      py::arg("frame"), py::arg("column"), py::arg("count_name"), py::arg("first_name") = "",
      "The column's values and how often each occurs, most frequent first; with first_name, "
      "each value's first row too.");
  module.def("concat_frames", &concat_frames, py::arg("frames"), py::arg("names"), py::arg("types"),
             "The frames' rows one after the other, over the named columns of the given types.");
  // Bound to concat_of_tables, not to the concat_tables it calls, because the wrapper handles the
  // lock and turns a ConcatTypeMismatch into a TypeError.
  module.def("concat_tables", &concat_of_tables, py::arg("tables"),
             "The tables' rows one after the other, columns matched by name in order of first "
             "appearance; int64 with float64 gives float64, a missing column is null there, "
             "other mismatches a TypeError. Text blocks are shared, not copied.");
}

}  // namespace pelto::native
