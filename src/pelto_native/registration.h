// Registration entry points of the pelto package's native module, called by module.cpp.
#pragma once

#include <pybind11/pybind11.h>

namespace pelto::native {

// Partitioned CSV reads and row keys, for pelto.dask.
void register_partitions(pybind11::module_& module);

}  // namespace pelto::native
