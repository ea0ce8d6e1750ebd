// Column export: writable zero-copy views for int64/float64, new arrays for bit-packed data.
#include "bindings/column_export.h"

#include <pybind11/numpy.h>
#include <pybind11/typing.h>

#include <stdexcept>

#include "bindings/column_values.h"

namespace py = pybind11;

namespace pelto::bindings {

namespace {

// A view over the storage with the Column object as its base. An empty column gets an
// array of its own: there is no storage to point at, and no reason to block appends.
template <class T>
py::array_t<T> view_of(py::object self, ColumnHandle& handle, std::span<T> values) {
  if (values.empty()) return py::array_t<T>(0);
  py::array_t<T> view({values.size()}, {sizeof(T)}, values.data(), self);
  handle.hold_storage_view();
  return view;
}

py::array_t<bool> bits_to_numpy(const std::vector<bool>& bits) {
  py::array_t<bool> result(static_cast<py::ssize_t>(bits.size()));
  bool* out = result.mutable_data();
  for (std::size_t i = 0; i < bits.size(); ++i) out[i] = bits[i];
  return result;
}

py::array_t<double> to_numpy_float(py::object self) {
  auto& handle = self.cast<ColumnHandle&>();
  Column& column = handle.column();
  if (column.dtype() != DType::FLOAT64) throw std::runtime_error("Not a FLOAT64 column");
  return view_of(self, handle, column.float64_values());
}

py::array_t<std::int64_t> to_numpy_int(py::object self) {
  auto& handle = self.cast<ColumnHandle&>();
  Column& column = handle.column();
  if (column.dtype() != DType::INT64) throw std::runtime_error("Not an INT64 column");
  return view_of(self, handle, column.int64_values());
}

py::array_t<bool> to_numpy_bool(py::object self) {
  const Column& column = self.cast<ColumnHandle&>().column();
  if (column.dtype() != DType::BOOL) throw std::runtime_error("Not a BOOL column");
  return bits_to_numpy(std::get<BoolVector>(column.data()));
}

py::array_t<bool> get_null_mask(ColumnHandle& handle) {
  return bits_to_numpy(handle.column().null_mask());
}

// The values of one column: their Python type follows its dtype, hence no narrower annotation.
using CellList = py::typing::List<py::object>;

CellList to_python_list(ColumnHandle& handle) {
  return py::reinterpret_steal<CellList>(column_values(handle.column()).release());
}

}  // namespace

void add_column_exports(ColumnClass& column_class) {
  column_class.def("to_numpy_float", &to_numpy_float)
      .def("to_numpy_int", &to_numpy_int)
      .def("to_numpy_bool", &to_numpy_bool)
      .def("to_python_list", &to_python_list)
      .def("get_null_mask", &get_null_mask);
}

}  // namespace pelto::bindings
