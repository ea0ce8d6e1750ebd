// Module entry: the interpreter version check and multi-phase initialisation come from the
// module macro; the body registers everything in dependency order.
#include <pybind11/pybind11.h>

#include "bindings/registration.h"

PYBIND11_MODULE(_pelto_cpp, module) {
  module.doc() = "pelto C++ backend";
  pelto::bindings::register_error_translation(module);
  pelto::bindings::register_dtype(module);
  pelto::bindings::register_column(module);
  pelto::bindings::register_frame(module);
  pelto::bindings::register_csv(module);
  pelto::bindings::register_clean(module);
}
