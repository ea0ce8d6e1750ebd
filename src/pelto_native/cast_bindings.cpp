// cast_strict and its result class.
#include <pybind11/pybind11.h>
#include <pybind11/typing.h>

#include "clean/strict_cast.h"
#include "pelto_native/conversion_results.h"
#include "pelto_native/kernel_support.h"
#include "pelto_native/registration.h"

namespace py = pybind11;

namespace pelto::native {

// The mapping is copied out of Python while the interpreter lock is held, the cast runs without
// the lock on a snapshot of the frame, and the failure counts become a Python dict only once the
// lock is back.
void register_cast(py::module_& module) {
  py::class_<CastResult>(module, "CastResult",
                         "The cast frame, and per cast column the cells that became nulls.")
      .def_readonly("frame", &CastResult::frame)
      .def_readonly("failures", &CastResult::failures);
  module.def(
      "cast_strict",
      [](const Frame& frame, const TextDict& mapping, bool errors_null) {
        // Has to come before unlocked_on, since it reads Python objects; a key or value that is
        // not a str raises TypeError before any cell is cast.
        const CastMapping targets = text_mapping(mapping, "the cast mapping");
        ConversionResult done = unlocked_on(frame, [&](const Frame& snapshot) {
          return cast_strict(snapshot, targets, errors_null);
        });
        return CastResult{std::move(done.frame), counts_dict(done.failures)};
      },
      py::arg("frame"), py::arg("mapping"), py::arg("errors_null"),
      "Columns cast to 'string', 'int64', 'float64' or 'bool', every cell read whole; a cell "
      "that does not convert raises ValueError, or with errors_null becomes a null, counted in "
      "failures (every cast column listed, 0 included). Blank text becomes a null.");
}

}  // namespace pelto::native
