// The native side of pelto.dask: cutting files into partitions, typing and reading a partition,
// and row keys for finding duplicates across partitions. File work runs without the
// interpreter lock, so Dask's threaded workers read in parallel.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "core/dtype.h"
#include "csv/csv_reader.h"
#include "csv/parted_read.h"
#include "csv/partition_read.h"
#include "csv/record_boundaries.h"
#include "pelto_native/registration.h"
#include "pelto_native/row_keys.h"

namespace py = pybind11;

namespace pelto::native {

namespace {

// Types cross as their integer values: plain, picklable data for task results.
std::vector<int> type_values(const std::vector<DType>& types) {
  std::vector<int> values;
  values.reserve(types.size());
  for (const DType type : types) values.push_back(static_cast<int>(type));
  return values;
}

std::vector<DType> types_from_values(const std::vector<int>& values) {
  std::vector<DType> types;
  types.reserve(values.size());
  for (const int value : values) {
    const auto type = static_cast<DType>(value);
    if (!is_valid_dtype(type)) throw std::invalid_argument("invalid column type");
    types.push_back(type);
  }
  return types;
}

template <class Value>
py::array_t<Value> to_numpy(std::vector<Value>&& values) {
  // The array owns the vector through a capsule, which frees it with the array.
  auto owner = std::make_unique<std::vector<Value>>(std::move(values));
  py::capsule release(owner.get(), [](void* p) { delete static_cast<std::vector<Value>*>(p); });
  auto* const vector = owner.release();
  return py::array_t<Value>(static_cast<py::ssize_t>(vector->size()), vector->data(), release);
}

using DistinctArrays = std::tuple<py::array_t<std::int64_t>, py::array_t<std::int64_t>,
                                  py::array_t<std::int64_t>, py::bytes, py::array_t<std::uint64_t>>;
using GroupArrays =
    std::tuple<py::array_t<std::int64_t>, py::array_t<std::int64_t>, py::array_t<std::int64_t>>;

DistinctArrays distinct_to_python(const Frame& frame,
                                  const std::optional<std::vector<std::string>>& subset,
                                  bool keep_last) {
  DistinctRows distinct;
  {
    const py::gil_scoped_release unlocked;
    distinct = distinct_rows(frame, subset, keep_last);
  }
  py::bytes data(distinct.data);
  return {to_numpy(std::move(distinct.rows)), to_numpy(std::move(distinct.counts)),
          to_numpy(std::move(distinct.offsets)), std::move(data),
          to_numpy(std::move(distinct.hashes))};
}

template <class Value>
std::span<const Value> values_of(const py::array_t<Value, py::array::c_style>& array) {
  return {array.data(), static_cast<std::size_t>(array.size())};
}

GroupArrays groups_to_python(const py::array_t<std::int64_t, py::array::c_style>& offsets,
                             const py::buffer& data,
                             const py::array_t<std::uint64_t, py::array::c_style>& hashes,
                             const py::array_t<std::int64_t, py::array::c_style>& places,
                             const py::array_t<std::int64_t, py::array::c_style>& counts,
                             bool keep_last) {
  const py::buffer_info bytes = data.request();
  const KeyRows keys{
      values_of(offsets),
      {static_cast<const char*>(bytes.ptr), static_cast<std::size_t>(bytes.size * bytes.itemsize)},
      values_of(hashes),
      values_of(places),
      values_of(counts)};
  KeyGroups groups;
  {
    const py::gil_scoped_release unlocked;
    groups = group_keys(keys, keep_last);
  }
  return {to_numpy(std::move(groups.rows)), to_numpy(std::move(groups.places)),
          to_numpy(std::move(groups.counts))};
}

}  // namespace

void register_partitions(py::module_& module) {
  module.def(
      "file_head",
      [](const std::string& path, const CsvConfig& config) {
        const FileHead head = read_file_head(path, config);
        return py::make_tuple(head.names, head.has_header_record, head.data_start, head.size);
      },
      py::arg("path"), py::arg("config"),
      "Header names, whether a header record was there, where data starts, and the file size.");
  module.def("record_starts_near", &record_starts_near, py::arg("path"), py::arg("start"),
             py::arg("blocksize"), py::call_guard<py::gil_scoped_release>(),
             "Record starts at or after each multiple of blocksize past start.");
  module.def(
      "partition_types",
      [](const std::string& path, const CsvConfig& config, std::uint64_t begin, std::uint64_t end) {
        PartitionTypes result;
        {
          const py::gil_scoped_release unlocked;
          result = infer_partition_types(path, config, {begin, end});
        }
        return py::make_tuple(type_values(result.types), result.rows, result.first_width);
      },
      py::arg("path"), py::arg("config"), py::arg("begin"), py::arg("end"),
      "Folded type values per field position, the row count and the first record's width.");
  module.def(
      "promote_type",
      [](int a, int b) {
        const auto types = types_from_values({a, b});
        return static_cast<int>(CsvReader::promote_type(types[0], types[1]));
      },
      py::arg("a"), py::arg("b"), "The join of two type values.");
  module.def(
      "read_partition",
      [](const std::string& path, const CsvConfig& config, std::uint64_t begin, std::uint64_t end,
         const std::vector<std::string>& names, const std::vector<std::size_t>& positions,
         const std::vector<int>& types) {
        const auto column_types = types_from_values(types);
        const py::gil_scoped_release unlocked;
        return read_partition(path, config, {begin, end}, names, positions, column_types);
      },
      py::arg("path"), py::arg("config"), py::arg("begin"), py::arg("end"), py::arg("names"),
      py::arg("positions"), py::arg("types"),
      "The records of bytes [begin, end) as a frame with the given names, positions and types.");
  module.def(
      "read_in_parts",
      [](const std::string& path, const CsvConfig& config, std::size_t parts, std::size_t threads) {
        const py::gil_scoped_release unlocked;
        return read_in_parts(path, config, parts, threads);
      },
      py::arg("path"), py::arg("config"), py::arg("parts"), py::arg("threads"),
      "The frame CsvReader(config).read(path) gives, the file read in about `parts` byte "
      "ranges on up to `threads` threads.");
  module.def("distinct_rows", &distinct_to_python, py::arg("frame"), py::arg("subset"),
             py::arg("keep_last"),
             "Per group of equal rows: its first (or last) row, its size, key offsets, key "
             "bytes and key hashes.");
  module.def("group_keys", &groups_to_python, py::arg("offsets"), py::arg("data"),
             py::arg("hashes"), py::arg("places"), py::arg("counts"), py::arg("keep_last"),
             "Per distinct key: the chosen row, its place and the summed counts.");
}

}  // namespace pelto::native
