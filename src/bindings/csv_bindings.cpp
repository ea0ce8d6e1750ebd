// CsvConfig and CsvReader.
#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include <string>
#include <utility>
#include <vector>

#include "bindings/registration.h"
#include "bindings/value_conversion.h"
#include "csv/csv_config.h"
#include "csv/read/csv_reader.h"

namespace py = pybind11;

namespace pelto::bindings {

namespace {

py::typing::Dict<py::str, py::str> schema_to_python(const CsvReader& reader,
                                                    const std::string& path) {
  std::vector<std::pair<std::string, std::string>> schema;
  {
    const py::gil_scoped_release unlocked;  // see read below
    schema = reader.scan_schema(path);
  }
  py::typing::Dict<py::str, py::str> result;
  for (const auto& [name, type] : schema) result[text_to_python(name)] = text_to_python(type);
  return result;
}

}  // namespace

void register_csv(py::module_& module) {
  // pybind11's char conversion gives the delimiter its rules: one character below U+0100,
  // stored as that byte, read back as Latin-1, with ValueError for everything else.
  py::class_<CsvConfig>(module, "CsvConfig")
      .def(py::init<>())
      .def_readwrite("delimiter", &CsvConfig::delimiter)
      .def_readwrite("has_header", &CsvConfig::has_header)
      .def_readwrite("usecols", &CsvConfig::usecols)
      .def_readwrite("nrows", &CsvConfig::nrows)
      .def_readwrite("encoding", &CsvConfig::encoding)
      .def_readwrite("trim_headers", &CsvConfig::trim_headers);

  // The default config is converted while this constructor is registered, so CsvConfig
  // must be registered first. Its description is what signatures show in place of the
  // object's address.
  py::class_<CsvReader>(module, "CsvReader")
      .def(py::init<CsvConfig>(), py::arg_v("config", CsvConfig(), "CsvConfig()"))
      // Reading touches no Python object, so other threads run meanwhile; without that, a
      // FIFO fed by a thread of this process would never see its writer and hang.
      .def("read", &CsvReader::read, py::call_guard<py::gil_scoped_release>())
      .def("scan_schema", &schema_to_python);
}

}  // namespace pelto::bindings
