// The native side of pelto.dask: cutting files into partitions, typing and reading a partition,
// and row keys for finding duplicates across partitions. File work runs without the
// interpreter lock, so Dask's threaded workers read in parallel.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "clean/row_keys.h"
#include "core/dtype.h"
#include "csv/csv_errors.h"
#include "csv/parallel/byte_range_read.h"
#include "csv/parallel/threaded_read.h"
#include "csv/read/csv_reader.h"
#include "csv/read/input_lines.h"
#include "csv/read/options_read.h"
#include "csv/record_boundaries.h"
#include "io/file_buffer.h"
#include "pelto_native/reading_options.h"
#include "pelto_native/registration.h"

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

// The way back from Python, for unpickled states and the types argument of a partition read. Order
// is kept, and the first value that is_valid_dtype refuses throws std::invalid_argument, which
// pybind11 raises as ValueError.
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

// Hands a vector to numpy without copying its elements: the vector moves to the heap and the array
// views its memory. Call it with the interpreter lock held, as it creates Python objects, and
// don't read the argument afterwards.
template <class Value>
py::array_t<Value> to_numpy(std::vector<Value>&& values) {
  // The array owns the vector through a capsule, which frees it with the array.
  auto owner = std::make_unique<std::vector<Value>>(std::move(values));
  // The capsule is made while owner still holds the vector, so a throw here frees it. Releasing
  // owner first would leak the vector if the capsule could not be made.
  py::capsule release(owner.get(), [](void* p) { delete static_cast<std::vector<Value>*>(p); });
  // From here the capsule is the one owner; without this release both would delete the vector.
  auto* const vector = owner.release();
  // Naming the capsule as the array's base is what avoids a copy: pybind11 copies the data of an
  // array made without a base. The array keeps its own reference, so the local capsule may go.
  return py::array_t<Value>(static_cast<py::ssize_t>(vector->size()), vector->data(), release);
}

// Per group of equal rows of one frame, and per distinct key of a shuffle: arrays read by
// name; they also unpack in field order.
struct DistinctArrays {
  // The members are Python references, so this struct and GroupArrays must be made, copied and
  // destroyed with the interpreter lock held.
  py::array_t<std::int64_t> rows;
  py::array_t<std::int64_t> counts;
  py::array_t<std::int64_t> offsets;
  py::bytes data;
  py::array_t<std::uint64_t> hashes;
  // Python callers unpack in this order through __iter__. The first three arrays have the same
  // type, so reordering them would shift the callers' variables without an error.
  py::tuple fields() const { return py::make_tuple(rows, counts, offsets, data, hashes); }
};

struct GroupArrays {
  py::array_t<std::int64_t> rows;
  py::array_t<std::int64_t> places;
  py::array_t<std::int64_t> counts;
  py::tuple fields() const { return py::make_tuple(rows, places, counts); }
};

// Computes without the lock, then converts with it. keep_last decides which row stands for a
// group: if rows 2 and 5 are equal, the group reports row 5 when it is true and row 2 when it is
// false, with a count of 2 either way.
DistinctArrays distinct_to_python(const Frame& frame,
                                  const std::optional<std::vector<std::string>>& subset,
                                  bool keep_last) {
  DistinctRows distinct;
  {
    // The inner scope ends the unlocked stretch before the first Python object is made; the lock
    // also comes back when distinct_rows throws.
    const py::gil_scoped_release unlocked;
    distinct = distinct_rows(frame, subset, keep_last);
  }
  py::bytes data(distinct.data);
  return {to_numpy(std::move(distinct.rows)), to_numpy(std::move(distinct.counts)),
          to_numpy(std::move(distinct.offsets)), std::move(data),
          to_numpy(std::move(distinct.hashes))};
}

// Views the array's memory, so the span is good only while the array lives. The c_style flag makes
// pybind11 deliver contiguous elements in row order, which a pointer and a length can describe; an
// array of shape (2, 3) reads as 6 elements.
template <class Value>
std::span<const Value> values_of(const py::array_t<Value, py::array::c_style>& array) {
  return {array.data(), static_cast<std::size_t>(array.size())};
}

// Groups equal keys given in the form distinct_rows returns them: offsets, data and hashes
// describe the keys. Counts are summed, so a key that occurs twice, with counts 2 and 3, comes out
// once with 5.
GroupArrays groups_to_python(const py::array_t<std::int64_t, py::array::c_style>& offsets,
                             const py::buffer& data,
                             const py::array_t<std::uint64_t, py::array::c_style>& hashes,
                             const py::array_t<std::int64_t, py::array::c_style>& places,
                             const py::array_t<std::int64_t, py::array::c_style>& counts,
                             bool keep_last) {
  // Holds the buffer until the function returns, so bytes.ptr stays valid during the unlocked
  // work. It sits outside the inner scope because releasing a buffer needs the interpreter lock.
  const py::buffer_info bytes = data.request();
  // Offsets, places and counts have the same type, so a swapped pair would still compile; keep
  // them in KeyRows' field order. The data length is in bytes: 3 items of 8 bytes give 24.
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

// What the named results pickle to: typed tuples, so their stubs are typed too.
using HeadState = std::tuple<std::vector<std::string>, bool, std::uint64_t, std::uint64_t>;
using TypesState = std::tuple<std::vector<int>, std::uint64_t, std::optional<std::size_t>>;

// The fields of an array result, for unpacking.
using ArrayFields = py::typing::Iterator<py::object>;

// The named results of the partition calls. They pickle, as Dask's distributed workers send
// them back to the client.
void register_partition_results(py::module_& module) {
  // The pickled state and the restoring function must agree on field order. data_start and size
  // are both 64-bit integers, so swapping them would compile and restore wrong values.
  py::class_<FileHead>(module, "FileHead",
                       "Header names, whether a header record was there, where the data records "
                       "start, and the file size.")
      .def_readonly("names", &FileHead::names)
      .def_readonly("has_header_record", &FileHead::has_header_record)
      .def_readonly("data_start", &FileHead::data_start)
      .def_readonly("size", &FileHead::size)
      .def(py::pickle(
          [](const FileHead& head) {
            return HeadState{head.names, head.has_header_record, head.data_start, head.size};
          },
          [](const HeadState& state) {
            return FileHead{std::get<0>(state), std::get<1>(state), std::get<2>(state),
                            std::get<3>(state)};
          }));
  // Python sees PartitionTypes as RangeTypes. Its types attribute is converted at each access, so
  // it gives a new list, and editing that list leaves the object as it was.
  py::class_<PartitionTypes>(module, "RangeTypes",
                             "A byte range's type values folded per field position, its record "
                             "count and its first record's width (None without records).")
      .def_property_readonly("types",
                             [](const PartitionTypes& range) { return type_values(range.types); })
      .def_readonly("rows", &PartitionTypes::rows)
      .def_readonly("first_width", &PartitionTypes::first_width)
      .def(py::pickle(
          [](const PartitionTypes& range) {
            return TypesState{type_values(range.types), range.rows, range.first_width};
          },
          [](const TypesState& state) {
            // Restoring goes through types_from_values, so a state with a type value it refuses
            // raises instead of making an object.
            return PartitionTypes{types_from_values(std::get<0>(state)), std::get<1>(state),
                                  std::get<2>(state)};
          }));
  // The three attributes have the forms read_partition takes as names, positions and types, so a
  // caller can pass them on unchanged.
  py::class_<RangeColumns>(module, "RangeColumns",
                           "The columns of a read of byte ranges: names, field positions and "
                           "type values, in result order.")
      .def_readonly("names", &RangeColumns::names)
      .def_readonly("positions", &RangeColumns::positions)
      .def_property_readonly(
          "types", [](const RangeColumns& columns) { return type_values(columns.types); });
  py::class_<DistinctArrays>(module, "DistinctRows",
                             "Per group of equal rows: its first (or last) row, its size, key "
                             "offsets, key bytes and key hashes.")
      .def_readonly("rows", &DistinctArrays::rows)
      .def_readonly("counts", &DistinctArrays::counts)
      .def_readonly("offsets", &DistinctArrays::offsets)
      .def_readonly("data", &DistinctArrays::data)
      .def_readonly("hashes", &DistinctArrays::hashes)
      .def("__iter__",
           [](const DistinctArrays& arrays) { return ArrayFields(py::iter(arrays.fields())); });
  py::class_<GroupArrays>(module, "KeyGroups",
                          "Per distinct key: the chosen row, its place and the summed counts.")
      .def_readonly("rows", &GroupArrays::rows)
      .def_readonly("places", &GroupArrays::places)
      .def_readonly("counts", &GroupArrays::counts)
      .def("__iter__",
           [](const GroupArrays& arrays) { return ArrayFields(py::iter(arrays.fields())); });
}

// Calls call(path, config, rules) on the file as the options prepare it (the file itself
// without options).
template <class Call>
auto with_options(const std::string& path, const CsvConfig& config,
                  const std::optional<OptionValues>& options, Call&& call) {
  // Without options no OptionsRead is made, and errors leave as thrown, since the call worked on
  // the file itself. Both returns must deduce the same type, so call has to return one type either
  // way.
  if (!options) return call(path, config, ReadRules{});
  // Must stay alive through the call and the catch: the call gets its path, config and rules from
  // it, and the handler uses it to place the error in the caller's file. Exceptions other than
  // CsvInputError pass through unchanged.
  const OptionsRead read(path, config, options->options);
  try {
    return call(read.path(), read.config(), read.rules());
  } catch (const CsvInputError& error) {
    throw read.located(error);
  }
}

// The types of a byte range and, with a header width, its rows wider than the header: how many,
// and the file lines of the first few. `line_at` gives the file's line of an offset of `path`.
template <class LineAt>
std::tuple<PartitionTypes, std::uint64_t, std::vector<std::uint64_t>> checked_range_types(
    const std::string& path, const CsvConfig& config, PartitionRange range, const ReadRules& rules,
    std::optional<std::size_t> header_width, const LineAt& line_at) {
  WideRecords wide;
  // The last field is true when the options skip wide rows, which keeps those rows out of the
  // folded types. Without a header width the default WideFold is not tied to `wide`, so the count
  // is 0 and the list of lines is empty.
  const WideFold check = header_width
                             ? WideFold{&wide, *header_width, rules.ragged_rows == RaggedRows::SKIP}
                             : WideFold{};
  PartitionTypes types = infer_partition_types(path, config, range, rules, check);
  std::vector<std::uint64_t> lines;
  const SpecialBytes special = rules.special(config.delimiter);
  // Caps only the reported lines; the count returned below stays whole. With 50 wide rows the
  // tuple says 50 and has at most kReportedLines lines.
  for (std::size_t i = 0; i < wide.size() && i < kReportedLines; ++i) {
    const auto offset = record_offset(path, special, range.begin, wide[i].row);
    // A row whose offset is not found is left out, so the list can be shorter than the cap and the
    // count allow.
    if (offset) lines.push_back(line_at(*offset));
  }
  return {std::move(types), wide.size(), std::move(lines)};
}

// A partition read into a Frame or the package's TableData that treats rows wider than the
// header as the whole-file read does, but for the warning, which a partition cannot give once
// for the file. A table's text is checked as UTF-8 where the options ask, as it is counted.
template <class Result>
Result ragged_partition(const std::string& path, const CsvConfig& config, PartitionRange range,
                        const std::vector<std::string>& names,
                        const std::vector<std::size_t>& positions, const std::vector<DType>& types,
                        const ReadRules& rules, std::optional<std::size_t> header_width) {
  const FileBuffer file(path);
  const SpecialBytes special = rules.special(config.delimiter);
  WideRecords wide;
  // The read records rows wider than header_width in `wide`. Without a width nothing is recorded,
  // and the first test after the read returns the result.
  const RaggedCheck check = header_width ? RaggedCheck{&wide, *header_width} : RaggedCheck{};
  Result result = [&] {
    if constexpr (std::is_same_v<Result, TableData>) {
      // Counting comes first: the reader takes the counted range, and the table is given its row
      // count. UTF-8 is checked in this same pass, if rules.check_utf8 is set.
      const CountedRange counted = count_range(file, range, special, rules.check_utf8);
      return TableData(
          read_table_partition(counted, config, names, positions, &types, {}, rules, check),
          counted.rows);
    } else {
      return read_partition(count_range(file, range, special), config, names, positions, types, {},
                            rules, check);
    }
  }();
  // What becomes of a 5-field row under a 3-field header: with TRUNCATE the result stands as read,
  // with SKIP the row is taken out afterwards, and otherwise the first such row becomes an error.
  if (wide.empty() || rules.ragged_rows == RaggedRows::TRUNCATE) return result;
  if (rules.ragged_rows == RaggedRows::SKIP) return without_rows(result, wide);
  throw CsvInputError(too_wide(wide.front(), config.has_header),
                      record_offset(path, special, range.begin, wide.front().row));
}

template <class Result>
void define_partition_read(py::module_& module, const char* name, const char* doc) {
  module.def(
      name,
      [](const std::string& path, const CsvConfig& config, std::uint64_t begin, std::uint64_t end,
         const std::vector<std::string>& names, const std::vector<std::size_t>& positions,
         const std::vector<int>& types, const std::optional<OptionValues>& options,
         std::optional<std::size_t> header_width) {
        // Converted before the lock is released and the file is opened, so a refused type value
        // fails without any file work.
        const auto column_types = types_from_values(types);
        // Ends with the lambda, so pybind11 converts the result to Python with the lock held
        // again.
        const py::gil_scoped_release unlocked;
        return with_options(
            path, config, options, [&](const auto& file, const auto& settled, const auto& rules) {
              return ragged_partition<Result>(file, settled, {begin, end}, names, positions,
                                              column_types, rules, header_width);
            });
      },
      py::arg("path"), py::arg("config"), py::arg("begin"), py::arg("end"), py::arg("names"),
      py::arg("positions"), py::arg("types"), py::arg("options") = py::none(),
      py::arg("header_width") = py::none(), doc);
}

}  // namespace

void register_partitions(py::module_& module) {
  // The result classes are registered first so that the signatures pybind11 writes for the
  // functions below show their Python names.
  register_partition_results(module);
  module.def(
      "file_head",
      [](const std::string& path, const CsvConfig& config,
         const std::optional<OptionValues>& options) {
        return with_options(path, config, options,
                            [](const auto& file, const auto& settled, const auto& rules) {
                              return read_file_head(file, settled, rules);
                            });
      },
      py::arg("path"), py::arg("config"), py::arg("options") = py::none(),
      py::call_guard<py::gil_scoped_release>(),
      "Header names, whether a header record was there, where data starts, and the file size "
      "(of the bytes the options read).");
  module.def(
      "record_starts_near",
      [](const std::string& path, std::uint64_t start, std::uint64_t blocksize,
         const std::optional<CsvConfig>& config, const std::optional<OptionValues>& options) {
        // Options count only with a config, because the bytes that split records depend on its
        // delimiter. With start 10 and blocksize 100, the points searched from are 110, 210 and so
        // on.
        if (!config) return record_starts_near(path, start, blocksize);
        return with_options(
            path, *config, options, [&](const auto& file, const auto& settled, const auto& rules) {
              return record_starts_near(file, start, blocksize, rules.special(settled.delimiter));
            });
      },
      py::arg("path"), py::arg("start"), py::arg("blocksize"), py::arg("config") = py::none(),
      py::arg("options") = py::none(), py::call_guard<py::gil_scoped_release>(),
      "Record starts at or after each multiple of blocksize past start (of the bytes the "
      "options read, records split by their rules).");
  module.def(
      "partition_types",
      [](const std::string& path, const CsvConfig& config, std::uint64_t begin, std::uint64_t end,
         const std::optional<OptionValues>& options, std::optional<std::size_t> header_width) {
        const PartitionRange range{begin, end};
        // with_options does not fit here, as the way to a line number differs too: for a plain
        // file it comes from the path, for a prepared input from read.line_at.
        if (!options) {
          return checked_range_types(path, config, range, ReadRules{}, header_width,
                                     [&](std::uint64_t offset) { return line_at(path, offset); });
        }
        const OptionsRead read(path, config, options->options);
        try {
          return checked_range_types(read.path(), read.config(), range, read.rules(), header_width,
                                     [&](std::uint64_t offset) { return read.line_at(offset); });
        } catch (const CsvInputError& error) {
          throw read.located(error);
        }
      },
      py::arg("path"), py::arg("config"), py::arg("begin"), py::arg("end"),
      py::arg("options") = py::none(), py::arg("header_width") = py::none(),
      py::call_guard<py::gil_scoped_release>(),
      "Folded type values per field position, the row count and the first record's width; "
      "with header_width, the number of rows wider than it and the file lines of the first "
      "few (rows the options skip take no part in the types).");
  module.def(
      "range_columns",
      [](const std::vector<std::string>& header_names, const CsvConfig& config,
         const std::vector<PartitionTypes>& ranges) {
        return columns_of_ranges(header_names, config, ranges);
      },
      py::arg("header_names"), py::arg("config"), py::arg("ranges"),
      "The names, positions and types of a read of byte ranges, from the header names and "
      "every range's types in file order.");
  define_partition_read<Frame>(
      module, "read_partition",
      "The records of bytes [begin, end) as a frame with the given names, positions and types; "
      "with header_width, rows wider than it as the options' ragged_rows says (an error, "
      "left out, or truncated).");
  define_partition_read<TableData>(module, "read_table_partition",
                                   "read_partition's records as the package's table.");
  module.def(
      "read_in_parts",
      [](const std::string& path, const CsvConfig& config, std::size_t parts, std::size_t threads) {
        const py::gil_scoped_release unlocked;
        return read_in_parts(path, config, parts, threads);
      },
      py::arg("path"), py::arg("config"), py::arg("parts"), py::arg("threads"),
      "The frame CsvReader(config).read(path) gives, the file read in about `parts` byte "
      "ranges on up to `threads` threads.");
  // No call guard here or on group_keys: both functions create arrays, so they release the lock
  // themselves, just around the computing. subset has no default, so callers must pass None
  // explicitly.
  module.def("distinct_rows", &distinct_to_python, py::arg("frame"), py::arg("subset"),
             py::arg("keep_last"),
             "Per group of equal rows: its first (or last) row, its size, key offsets, key "
             "bytes and key hashes.");
  module.def("group_keys", &groups_to_python, py::arg("offsets"), py::arg("data"),
             py::arg("hashes"), py::arg("places"), py::arg("counts"), py::arg("keep_last"),
             "Per distinct key: the chosen row, its place and the summed counts.");
}

}  // namespace pelto::native
