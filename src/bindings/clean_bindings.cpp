// The seven cleaning functions, and the conversion of the fill_nulls value.
#include <pybind11/stl.h>

#include <string>

#include "bindings/registration.h"
#include "bindings/value_conversion.h"
#include "clean/transforms.h"

namespace py = pybind11;

namespace pelto::bindings {

namespace {

Frame fill_nulls_from_python(const Frame& frame, const py::object& value, const Subset& subset) {
  return fill_nulls(frame, fill_value_from_python(value), subset);
}

// None is let through to the transforms and refused here with an empty RuntimeError, as
// the binding library reports a missing reference; the library itself would report it as
// a signature mismatch.
template <auto Transform>
struct TakingFrame;

template <class... Args, Frame (*Transform)(const Frame&, Args...)>
struct TakingFrame<Transform> {
  static Frame call(const Frame* frame, Args... args) {
    if (frame == nullptr) throw py::cast_error("");
    return Transform(*frame, args...);
  }
};

}  // namespace

void register_clean(py::module_& module) {
  const auto frame = py::arg("frame").none(true);
  const auto subset = py::arg("subset") = py::none();
  module.def("drop_nulls", &TakingFrame<&drop_nulls>::call, frame, subset);
  module.def("fill_nulls", &TakingFrame<&fill_nulls_from_python>::call, frame, py::arg("value"),
             subset);
  module.def("drop_duplicates", &TakingFrame<&drop_duplicates>::call, frame, subset,
             py::arg("keep") = "first");
  module.def("strip_whitespace", &TakingFrame<&strip_whitespace>::call, frame, subset);
  module.def("normalize_case", &TakingFrame<&normalize_case>::call, frame, subset,
             py::arg("case_type") = "lower");
  module.def("rename_columns", &TakingFrame<&rename_columns>::call, frame, py::arg("mapping"));
  module.def("cast_types", &TakingFrame<&cast_types>::call, frame, py::arg("mapping"));
}

}  // namespace pelto::bindings
