// filter_rows, filter_by_column, take_range and drop_duplicates for the Table.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "clean/drop_duplicates.h"
#include "clean/filter_rows.h"
#include "pelto_native/kernel_support.h"
#include "pelto_native/registration.h"
#include "table/table_duplicates.h"

namespace py = pybind11;

namespace pelto::native {

namespace {

// Only safe conversions reach the mask: a bool array as it is, a list of bools; integers
// are refused, not read as truth values.
using BoolMask = py::array_t<bool, py::array::c_style>;

Frame filter_rows_by_mask(const Frame& frame, const BoolMask& mask) {
  // size() counts the elements of all dimensions, so without this check a 2 by 3 mask would pass
  // for a mask of six rows.
  if (mask.ndim() != 1) throw py::value_error("filter mask must be one-dimensional");
  // The span borrows the array's buffer; c_style guarantees that the elements lie next to each
  // other, which a strided view such as mask[::2] would not. The array is held by the caller's
  // argument until the call returns.
  const std::span<const bool> values(mask.data(), static_cast<std::size_t>(mask.size()));
  return unlocked_on(frame,
                     [values](const Frame& snapshot) { return filter_rows(snapshot, values); });
}

}  // namespace

void register_row_selection(py::module_& module) {
  module.def("filter_rows", &filter_rows_by_mask, py::arg("frame"), py::arg("mask"),
             "The rows whose mask entry is true; the mask holds one bool per row.");
  module.def(
      "filter_by_column",
      [](const Frame& frame, const std::string& name) {
        // Capturing name by reference is sound because unlocked_on hands back the finished result,
        // so the work is over before the argument goes away.
        return unlocked_on(
            frame, [&name](const Frame& snapshot) { return filter_by_column(snapshot, name); });
      },
      py::arg("frame"), py::arg("name"),
      "The rows whose value in the bool column is true; a null keeps no row.");
  module.def(
      "take_range",
      [](const Frame& frame, std::uint64_t start, std::uint64_t stop) {
        // The stop is exclusive: start 2 and stop 5 give rows 2, 3 and 4. Both are unsigned, so
        // pybind11 refuses a negative number with a TypeError and it is not counted from the end.
        return unlocked_on(frame, [start, stop](const Frame& snapshot) {
          return take_range(snapshot, start, stop);
        });
      },
      py::arg("frame"), py::arg("start"), py::arg("stop"),
      "Rows [start, stop), both clamped to the row count.");
  module.def(
      "drop_duplicates",
      [](const Frame& frame, const Subset& subset, const std::string& keep) {
        return unlocked_on(frame, [&](const Frame& snapshot) {
          // The rule for doubles is passed explicitly here, whereas the TableData method below
          // calls an overload without that argument; a change to one does not reach the other. For
          // rows a, b, a, 'first' keeps rows 0 and 1, 'last' keeps 1 and 2, and 'none' keeps row
          // 1.
          return drop_duplicate_rows(snapshot, subset, keep, DoubleEquality::BY_VALUE);
        });
      },
      py::arg("frame"), py::arg("subset"), py::arg("keep"),
      "Without repeated rows over the subset (None: every column), keeping 'first', 'last' or "
      "'none' of each group; doubles equal by value, so 0.0 equals -0.0 and NaN equals NaN.");
}

void define_table_rows(py::class_<TableData>& cls) {
  cls.def(
      "drop_duplicates",
      [](const TableData& table, const Subset& subset, const std::string& keep) {
        // subset and keep go to the kernel as they came from Python; this binding checks neither.
        // The work reads table directly, with no snapshot parameter as the Frame version has,
        // since a TableData does not change.
        return unlocked_on(table, [&] { return drop_duplicates(table, subset, keep); });
      },
      py::arg("subset"), py::arg("keep"),
      "Without repeated rows over the subset (None: every column), keeping 'first', 'last' or "
      "'none' of each group; doubles equal by value, so 0.0 equals -0.0 and NaN equals NaN. "
      "KeyError for an unknown column.");
}

}  // namespace pelto::native
