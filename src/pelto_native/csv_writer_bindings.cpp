// write_csv for Python: the frame is checked under the interpreter lock, written without it.
#include <pybind11/pybind11.h>
#include <pybind11/stl/filesystem.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "csv/csv_writer.h"
#include "pelto_native/registration.h"

namespace py = pybind11;

namespace pelto::native {

namespace {

// While the lock is released another thread may run Python code that appends to the frame's
// columns, which would move the storage being read: appends are refused meanwhile, as while a
// NumPy view is exported. Only the columns present at the start are touched, so a column added
// meanwhile keeps its own count.
class AppendsRefused {
 public:
  explicit AppendsRefused(Frame& frame) : frame_(frame), columns_(frame.num_cols()) {
    for (std::uint64_t i = 0; i < columns_; ++i) frame_.mutable_column(i).add_storage_view();
  }
  ~AppendsRefused() {
    for (std::uint64_t i = 0; i < columns_; ++i) frame_.mutable_column(i).remove_storage_view();
  }
  AppendsRefused(const AppendsRefused&) = delete;
  AppendsRefused& operator=(const AppendsRefused&) = delete;

 private:
  Frame& frame_;
  const std::uint64_t columns_;
};

// As Python's own file functions report: an OSError subclass chosen by errno
// (FileNotFoundError, PermissionError, ...), with the errno, its text and the file name.
[[noreturn]] void raise_os_error(const std::system_error& error, const py::object& filename) {
  const py::object exception = py::reinterpret_borrow<py::object>(PyExc_OSError)(
      error.code().value(), error.code().message(), filename);
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exception.ptr())), exception.ptr());
  throw py::error_already_set();
}

template <typename Write>
void write_unlocked(Frame& frame, char delimiter, bool header, const py::object& filename,
                    Write write) {
  const CsvWritePlan plan(frame, {delimiter, header});  // every check, before any file
  const AppendsRefused refused(frame);
  try {
    const py::gil_scoped_release unlocked;
    write(plan);
  } catch (const std::system_error& error) {
    raise_os_error(error, filename);
  }
}

void write_csv_file(Frame& frame, const std::filesystem::path& path, char delimiter, bool header) {
  const py::object filename = py::cast(path).attr("__fspath__")();
  write_unlocked(frame, delimiter, header, filename,
                 [&path](const CsvWritePlan& plan) { plan.write_to_file(path.string()); });
}

void write_csv_descriptor(Frame& frame, int fd, char delimiter, bool header) {
  const std::string label = "<descriptor " + std::to_string(fd) + ">";
  write_unlocked(frame, delimiter, header, py::str(label),
                 [fd, &label](const CsvWritePlan& plan) { plan.write_to_fd(fd, label); });
}

}  // namespace

void register_csv_writer(py::module_& module) {
  module.def("write_csv", &write_csv_file, py::arg("frame"), py::arg("path"),
             py::arg("delimiter") = ',', py::arg("header") = true,
             "Write a frame as CSV that the reader reads back to the same values.");
  module.def("_write_csv_fd", &write_csv_descriptor, py::arg("frame"), py::arg("fd"),
             py::arg("delimiter") = ',', py::arg("header") = true,
             "The same bytes to an open file descriptor (stdout in the pelto command).");
}

}  // namespace pelto::native
