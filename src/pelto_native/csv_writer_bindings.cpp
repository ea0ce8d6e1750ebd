// write_csv for Python: the frame is checked under the interpreter lock, written without it.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <system_error>

#include "csv/csv_writer.h"
#include "pelto_native/registration.h"

namespace py = pybind11;

namespace pelto::native {

namespace {

// As Python's own file functions report: an OSError subclass chosen by errno
// (FileNotFoundError, PermissionError, ...), with the errno, its text and the file name.
[[noreturn]] void raise_os_error(const std::system_error& error, const py::object& filename) {
  const py::object exception = py::reinterpret_borrow<py::object>(PyExc_OSError)(
      error.code().value(), error.code().message(), filename);
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exception.ptr())), exception.ptr());
  throw py::error_already_set();
}

template <typename Write>
void write_unlocked(const Frame& frame, char delimiter, bool header, const py::object& filename,
                    Write write) {
  // While the lock is released, other threads may append to the frame's columns. The write
  // reads a copy that shares their storage (taken under the lock): an append then gives the
  // frame's column new storage, and the file holds the frame as it was at the call.
  const Frame snapshot = frame;
  const CsvWritePlan plan(snapshot, {delimiter, header});  // every check, before any file
  try {
    const py::gil_scoped_release unlocked;
    write(plan);
  } catch (const std::system_error& error) {
    raise_os_error(error, filename);
  }
}

// The path arrives as the bytes os.fsencode gives, so any name the system allows is written to.
void write_csv_file(const Frame& frame, const py::bytes& path, char delimiter, bool header) {
  const std::string target(path);
  // As Python's own file functions: a NUL would otherwise end the name early.
  if (target.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
  const py::object filename = py::module_::import("os").attr("fsdecode")(path);
  write_unlocked(frame, delimiter, header, filename,
                 [&target](const CsvWritePlan& plan) { plan.write_to_file(target); });
}

void write_csv_descriptor(const Frame& frame, int fd, char delimiter, bool header) {
  const std::string label = "<descriptor " + std::to_string(fd) + ">";
  write_unlocked(frame, delimiter, header, py::str(label),
                 [fd, &label](const CsvWritePlan& plan) { plan.write_to_fd(fd, label); });
}

}  // namespace

void register_csv_writer(py::module_& module) {
  module.def("_write_csv_path", &write_csv_file, py::arg("frame"), py::arg("path"),
             py::arg("delimiter") = ',', py::arg("header") = true,
             "pelto.write_csv, with the path already encoded as bytes.");
  module.def("_write_csv_fd", &write_csv_descriptor, py::arg("frame"), py::arg("fd"),
             py::arg("delimiter") = ',', py::arg("header") = true,
             "The same bytes to an open file descriptor (stdout in the pelto command).");
}

}  // namespace pelto::native
