// Files written from Python: write_csv (the frame is checked under the interpreter lock, written
// without it) and the output file that other writers (Parquet) fill and move into place.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

#include "csv/write/csv_writer.h"
#include "io/output_file.h"
#include "pelto_native/interruptible.h"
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

// Checks every argument before any file, then writes without the lock, Ctrl-C stopping it.
template <typename Write>
void write_plan(const CsvWritePlan& plan, const py::object& filename, Write write) {
  try {
    run_interruptible([&] { write(plan); });
  } catch (const std::system_error& error) {
    raise_os_error(error, filename);
  }
}

// While the lock is released, other threads may append to the frame's columns. The write
// reads a copy that shares their storage (taken under the lock): an append then gives the
// frame's column new storage, and the file holds the frame as it was at the call. A
// TableData never changes.
template <class Table, typename Write>
void write_unlocked(const Table& table, char delimiter, bool header, const py::object& filename,
                    Write write) {
  const Table snapshot = table;
  write_plan(CsvWritePlan(snapshot, {delimiter, header}), filename, write);
}

// The path arrives as the bytes os.fsencode gives, so any name the system allows is written to.
template <class Table>
void write_csv_file(const Table& table, const py::bytes& path, char delimiter, bool header) {
  const std::string target(path);
  // As Python's own file functions: a NUL would otherwise end the name early.
  if (target.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
  const py::object filename = py::module_::import("os").attr("fsdecode")(path);
  write_unlocked(table, delimiter, header, filename,
                 [&target](const CsvWritePlan& plan) { plan.write_to_file(target); });
}

template <class Table>
void write_csv_descriptor(const Table& table, int fd, char delimiter, bool header) {
  const std::string label = "<descriptor " + std::to_string(fd) + ">";
  write_unlocked(table, delimiter, header, py::str(label),
                 [fd, &label](const CsvWritePlan& plan) { plan.write_to_fd(fd, label); });
}

// An OutputFile for a writer on the Python side: with-block use, and the temporary file is
// gone when the block ends without commit().
class PendingOutput {
 public:
  explicit PendingOutput(const py::bytes& path) : filename_(os_fsdecode(path)) {
    const std::string target(path);
    if (target.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
    try {
      file_ = std::make_unique<OutputFile>(target);
    } catch (const std::system_error& error) {
      raise_os_error(error, filename_);
    }
  }

  int fd() const { return open_file().fd(); }

  void commit() {
    try {
      open_file().commit();
    } catch (const std::system_error& error) {
      file_.reset();
      raise_os_error(error, filename_);
    }
    file_.reset();
  }

  void discard() { file_.reset(); }

 private:
  static py::object os_fsdecode(const py::bytes& path) {
    return py::module_::import("os").attr("fsdecode")(path);
  }
  const OutputFile& open_file() const {
    if (!file_) throw py::value_error("the output file is already closed");
    return *file_;
  }
  OutputFile& open_file() {
    if (!file_) throw py::value_error("the output file is already closed");
    return *file_;
  }

  py::object filename_;
  std::unique_ptr<OutputFile> file_;
};

}  // namespace

void register_output(py::module_& module) {
  py::class_<PendingOutput>(module, "OutputFile",
                            "A file that appears under its name complete or not at all: written "
                            "through fd, moved into place by commit(), removed when the with "
                            "block ends without it.")
      .def(py::init<const py::bytes&>(), py::arg("path"))
      .def_property_readonly("fd", &PendingOutput::fd)
      .def("commit", &PendingOutput::commit)
      .def(
          "__enter__", [](PendingOutput& self) -> PendingOutput& { return self; },
          py::return_value_policy::reference_internal)
      .def(
          "__exit__",
          [](PendingOutput& self, const py::object&, const py::object&, const py::object&) {
            self.discard();
          },
          py::arg("exc_type"), py::arg("exc"), py::arg("traceback"));
  module.def("_write_csv_path", &write_csv_file<Frame>, py::arg("frame"), py::arg("path"),
             py::arg("delimiter") = ',', py::arg("header") = true,
             "pelto.write_csv, with the path already encoded as bytes.");
  module.def("_write_csv_path", &write_csv_file<TableData>, py::arg("table"), py::arg("path"),
             py::arg("delimiter") = ',', py::arg("header") = true,
             "The same for a TableData; dates and timestamps as ISO 8601 text.");
  module.def("_write_csv_fd", &write_csv_descriptor<Frame>, py::arg("frame"), py::arg("fd"),
             py::arg("delimiter") = ',', py::arg("header") = true,
             "The same bytes to an open file descriptor (stdout in the pelto command).");
  module.def("_write_csv_fd", &write_csv_descriptor<TableData>, py::arg("table"), py::arg("fd"),
             py::arg("delimiter") = ',', py::arg("header") = true,
             "The same for a TableData; dates and timestamps as ISO 8601 text.");
}

}  // namespace pelto::native
