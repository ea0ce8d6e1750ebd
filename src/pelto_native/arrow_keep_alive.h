// What keeps an exported frame valid for Arrow consumers: a reference to the Python Frame
// object and a view registration on every column whose storage the arrays read in place.
#pragma once

#include <pybind11/pybind11.h>

#include "core/frame.h"
#include "interop/exported_array.h"

namespace pelto::native {

// Registers the views now, under the interpreter lock. The keep-alive may be released on
// any thread, with or without the lock: its deleter takes the lock to undo both.
ExportKeepAlive keep_frame_alive(pybind11::object frame_object, Frame& frame);

}  // namespace pelto::native
