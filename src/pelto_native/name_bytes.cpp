// Column names as bytes: the core keeps names as raw bytes, and a name that is not UTF-8 cannot
// become a Python str; previews and reports show such names escaped rather than failing.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <vector>

#include "core/frame.h"
#include "pelto_native/registration.h"

namespace py = pybind11;

namespace pelto::native {

void register_name_bytes(py::module_& module) {
  module.def(
      "column_name_bytes",
      [](const Frame& frame) {
        std::vector<py::bytes> names;
        names.reserve(frame.num_cols());
        for (const Column& column : frame.columns()) names.emplace_back(column.name());
        return names;
      },
      py::arg("frame"), "The frame's column names in order, as bytes.");
}

}  // namespace pelto::native
