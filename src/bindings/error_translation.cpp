// Core errors into Python exceptions, with the standard mapping of exception kinds. Messages can
// hold file bytes (a path, a header name) that are not UTF-8; pybind11's own translation would
// then fail to decode them and raise UnicodeDecodeError instead. Here undecodable bytes become
// backslash escapes and the exception keeps its kind.
#include "bindings/error_translation.h"

#include <pybind11/pybind11.h>

#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

#include "bindings/registration.h"

namespace py = pybind11;

namespace pelto::bindings {

void set_python_error(PyObject* type, const char* message) {
  PyObject* const text = PyUnicode_DecodeUTF8(
      message, static_cast<Py_ssize_t>(std::strlen(message)), "backslashreplace");
  if (text == nullptr) return;  // the decoder's own error (out of memory) stands
  PyErr_SetObject(type, text);
  Py_DECREF(text);
}

void translate_core_error(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const py::builtin_exception&) {
    throw;  // pybind11's own errors carry their Python type already
  } catch (const py::error_already_set&) {
    throw;
  } catch (const std::bad_alloc& e) {
    set_python_error(PyExc_MemoryError, e.what());
  } catch (const std::domain_error& e) {
    set_python_error(PyExc_ValueError, e.what());
  } catch (const std::invalid_argument& e) {
    set_python_error(PyExc_ValueError, e.what());
  } catch (const std::length_error& e) {
    set_python_error(PyExc_ValueError, e.what());
  } catch (const std::out_of_range& e) {
    set_python_error(PyExc_IndexError, e.what());
  } catch (const std::range_error& e) {
    set_python_error(PyExc_ValueError, e.what());
  } catch (const std::overflow_error& e) {
    set_python_error(PyExc_OverflowError, e.what());
  } catch (const std::exception& e) {
    set_python_error(PyExc_RuntimeError, e.what());
  }
}

void register_error_translation(py::module_& /*module*/) {
  py::register_local_exception_translator(translate_core_error);
}

}  // namespace pelto::bindings
