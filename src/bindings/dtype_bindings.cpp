// DType as a strict Python enumeration whose members are also module attributes.
#include "bindings/registration.h"
#include "core/dtype.h"

namespace pelto::bindings {

void register_dtype(pybind11::module_& module) {
  pybind11::enum_<DType>(module, "DType")
      .value("STRING", DType::STRING)
      .value("INT64", DType::INT64)
      .value("FLOAT64", DType::FLOAT64)
      .value("BOOL", DType::BOOL)
      .value("NULL_TYPE", DType::NULL_TYPE)
      .export_values();
}

}  // namespace pelto::bindings
