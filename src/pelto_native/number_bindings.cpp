// parse_numbers and its result class.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "clean/number_parsing.h"
#include "pelto_native/conversion_results.h"
#include "pelto_native/registration.h"

namespace py = pybind11;

namespace pelto::native {

// Exposes number parsing to Python: the separators are packed into one format, the kernel runs
// through unlocked_on on a snapshot of the frame, and the caller gets a read-only object with the
// new frame and its failure counts.
void register_numbers(py::module_& module) {
  py::class_<ParseResult>(module, "ParseResult",
                          "The parsed frame, and per parsed column the cells that became nulls.")
      .def_readonly("frame", &ParseResult::frame)
      .def_readonly("failures", &ParseResult::failures);
  module.def(
      "parse_numbers",
      [](const Frame& frame, const std::vector<std::string>& columns, const std::string& thousands,
         const std::string& decimal, bool errors_null) {
        const NumberFormat format{thousands, decimal};
        ConversionResult done = unlocked_on(frame, [&](const Frame& snapshot) {
          return parse_numbers(snapshot, columns, format, errors_null);
        });
        // Built after unlocked_on has returned, because making Python objects needs the
        // interpreter lock. Moving the frame out leaves done.failures untouched, so counts_dict
        // can still read it.
        return ParseResult{std::move(done.frame), counts_dict(done.failures)};
      },
      py::arg("frame"), py::arg("columns"), py::arg("thousands"), py::arg("decimal"),
      py::arg("errors_null"),
      "Text columns of formatted numbers ('1,234.50', '$5', '(12)', '12%', '1e5') as int64 "
      "when every cell is a whole number, else float64. A cell that does not read raises "
      "ValueError, or with errors_null becomes a null, counted in failures. Blank text becomes "
      "a null.");
}

}  // namespace pelto::native
