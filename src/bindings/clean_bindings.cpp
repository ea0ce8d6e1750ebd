// The seven cleaning functions.
#include "bindings/registration.h"

namespace pelto::bindings {

void register_clean(pybind11::module_& /*module*/) {}

}  // namespace pelto::bindings
