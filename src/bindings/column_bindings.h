// The Python class type of Column, shared by the files that add members to it.
#pragma once

#include <pybind11/pybind11.h>

#include "bindings/column_handle.h"

namespace pelto::bindings {

using ColumnClass = pybind11::class_<ColumnHandle>;

}  // namespace pelto::bindings
