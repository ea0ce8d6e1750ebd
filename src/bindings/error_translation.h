// Core errors into Python exceptions whose messages always decode; shared by both native
// modules, since either may report file bytes (a path, a header name) that are not UTF-8.
#pragma once

#include <Python.h>

#include <exception>

namespace pelto::bindings {

// Sets a Python error of `type`; bytes of `message` that are not UTF-8 become escapes.
void set_python_error(PyObject* type, const char* message);

// For pybind11::register_local_exception_translator: the standard mapping of exception kinds.
void translate_core_error(std::exception_ptr error);

}  // namespace pelto::bindings
