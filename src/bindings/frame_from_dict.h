// Frame.from_dict: a frame from a dict of columns, one type decided per column.
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/typing.h>

#include "core/frame.h"

namespace pelto::bindings {

// Raises ValueError when the columns differ in length: a frame's transforms and exports
// assume one length, so unequal lists are refused instead of building a ragged frame.
Frame frame_from_dict(const pybind11::typing::Dict<pybind11::object, pybind11::object>& cols_dict,
                      const pybind11::typing::Dict<pybind11::str, DType>& dtype_hints);

}  // namespace pelto::bindings
