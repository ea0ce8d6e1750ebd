// The one rule that makes column names unique, for the Table's clean_names.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "csv/header_repair.h"
#include "pelto_native/registration.h"

namespace py = pybind11;

namespace pelto::native {

void register_names(py::module_& module) {
  module.def(
      "repaired_names",
      [](std::vector<std::string> names) { return repaired_names(std::move(names)); },
      py::arg("names"),
      "The names as the reader repairs a header: an empty one becomes column_<position> "
      "(from 1), a repeat <name>_<k> with the smallest k >= 2 that names no other column.");
}

}  // namespace pelto::native
