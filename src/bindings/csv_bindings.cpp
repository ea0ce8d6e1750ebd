// CsvConfig and CsvReader.
#include "bindings/registration.h"

namespace pelto::bindings {

void register_csv(pybind11::module_& /*module*/) {}

}  // namespace pelto::bindings
