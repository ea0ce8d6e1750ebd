// Registration entry points of the module body, called by module.cpp in this order.
#pragma once

#include <pybind11/pybind11.h>

namespace pelto::bindings {

void register_error_translation(pybind11::module_& module);
void register_dtype(pybind11::module_& module);
void register_column(pybind11::module_& module);
void register_frame(pybind11::module_& module);
void register_csv(pybind11::module_& module);
void register_clean(pybind11::module_& module);

}  // namespace pelto::bindings
