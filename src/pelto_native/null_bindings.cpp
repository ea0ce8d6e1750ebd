// fill_nulls, drop_nulls and rename_columns for the Table: the module's own transforms, run
// where Ctrl-C stops them.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <unordered_map>

#include "bindings/value_conversion.h"
#include "clean/drop_nulls.h"
#include "clean/fill_nulls.h"
#include "clean/rename_columns.h"
#include "pelto_native/kernel_support.h"
#include "pelto_native/registration.h"

namespace py = pybind11;

namespace pelto::native {

// Each binding has its arguments in C++ form before unlocked_on releases the lock, and the work
// reads a snapshot rather than the caller's frame.
void register_nulls(py::module_& module) {
  module.def(
      "fill_nulls",
      [](const Frame& frame, const py::object& value, const Subset& subset) {
        // Converted here, under the lock, because the work may run on a helper thread and must not
        // touch Python objects. A value that cannot be converted fails before the snapshot is
        // taken.
        const CellValue fill = bindings::fill_value_from_python(value);
        return unlocked_on(
            frame, [&](const Frame& snapshot) { return fill_nulls(snapshot, fill, subset); });
      },
      py::arg("frame"), py::arg("value"), py::arg("subset"),
      "The nulls of the subset's columns (None: every column) filled with the value, as "
      "_pelto_cpp.fill_nulls fills them.");
  module.def(
      "drop_nulls",
      [](const Frame& frame, const Subset& subset) {
        // Capturing subset by reference is sound because unlocked_on returns only once the work
        // has ended, even after Ctrl-C.
        return unlocked_on(frame,
                           [&](const Frame& snapshot) { return drop_nulls(snapshot, subset); });
      },
      py::arg("frame"), py::arg("subset"),
      "Without the rows that have a null in any of the subset's columns (None: every column).");
  module.def(
      "rename_columns",
      [](const Frame& frame, const ColumnMapping& mapping) {
        // The row count alone decides how this runs: 65,536 rows stay on the calling thread,
        // 65,537 go through run_interruptible.
        return unlocked_on(
            frame, [&](const Frame& snapshot) { return rename_columns(snapshot, mapping); });
      },
      py::arg("frame"), py::arg("mapping"),
      "The columns under the mapped names, all at once, sharing their storage.");
}

}  // namespace pelto::native
