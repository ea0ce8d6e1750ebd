// The main-thread test and the translation of reading faults and cancelled work.
#include "pelto_native/interruptible.h"

#include <pythread.h>

#include "io/input_error.h"

namespace py = pybind11;

namespace pelto::native {

bool on_main_thread() {
  static const auto main_ident =
      py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
  return PyThread_get_thread_ident() == main_ident;
}

void register_input_errors(py::module_& module) {
  // Kept for the life of the process, as the module that holds it.
  static PyObject* const input_error = PyErr_NewExceptionWithDoc(
      "pelto._native.InputError",
      "A fault of the input, for pelto.reading to raise as CsvError with the path the user "
      "gave: args are (message, line or None).",
      PyExc_ValueError,
      nullptr);
  if (input_error == nullptr) throw py::error_already_set();
  module.add_object("InputError", py::reinterpret_borrow<py::object>(input_error));
  py::register_local_exception_translator([](std::exception_ptr failure) {
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const InputError& error) {
      // The message may hold bytes of the file (a header name), which are not UTF-8 in every
      // file.
      const std::string what = error.what();
      PyObject* const text =
          PyUnicode_DecodeUTF8(what.data(), static_cast<Py_ssize_t>(what.size()), "replace");
      if (text == nullptr) return;  // the decoding error stays set
      const py::object line = error.line ? py::object(py::int_(*error.line)) : py::none();
      PyErr_SetObject(input_error,
                      py::make_tuple(py::reinterpret_steal<py::str>(text), line).ptr());
    } catch (const Cancelled&) {
      PyErr_SetNone(PyExc_KeyboardInterrupt);
    }
  });
}

}  // namespace pelto::native
