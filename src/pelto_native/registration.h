// Registration entry points of the pelto package's native module, called by module.cpp.
#pragma once

#include <pybind11/pybind11.h>

namespace pelto::native {

void register_arrow(pybind11::module_& module);
// Cell and null counts for the report of the pelto command.
void register_cell_counts(pybind11::module_& module);
// Column names as bytes, for previews of names that are not UTF-8.
void register_name_bytes(pybind11::module_& module);
// write_csv and the descriptor writer used by the pelto command.
void register_csv_writer(pybind11::module_& module);
// Partitioned CSV reads and row keys, for pelto.dask.
void register_partitions(pybind11::module_& module);

}  // namespace pelto::native
