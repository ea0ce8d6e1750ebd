// The reading options of the pelto package and the reads that take them. Options cross as a
// small picklable object (Dask sends them to its workers) that keeps the values it was made
// from; they are checked when it is made, before any file is opened.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "csv/csv_errors.h"
#include "csv/read/options_read.h"
#include "csv/read_options.h"
#include "csv/read/prepared_input.h"
#include "io/memory_file.h"
#include "pelto_native/interruptible.h"
#include "pelto_native/reading_options.h"
#include "pelto_native/registration.h"

namespace py = pybind11;

namespace pelto::native {

// Moves the raw values into their members, then builds the checked options from those members, as
// the moved-from parameters no longer hold the values. Members are initialised in the order the
// struct declares them, so options must stay declared last. A std::invalid_argument from
// make_read_options leaves no object behind and reaches Python as ValueError.
OptionValues::OptionValues(std::vector<std::string> null_values_,
                           std::optional<std::string> encoding_,
                           std::optional<std::string> comment_, std::int64_t skip_rows_,
                           std::string header_names_, bool auto_delimiter_, std::string quotes_,
                           std::string ragged_rows_, std::string encoding_errors_)
    : null_values(std::move(null_values_)),
      encoding(std::move(encoding_)),
      comment(std::move(comment_)),
      skip_rows(skip_rows_),
      header_names(std::move(header_names_)),
      auto_delimiter(auto_delimiter_),
      quotes(std::move(quotes_)),
      ragged_rows(std::move(ragged_rows_)),
      encoding_errors(std::move(encoding_errors_)),
      options(make_read_options(null_values, encoding, comment, skip_rows, header_names,
                                auto_delimiter, quotes, ragged_rows, encoding_errors)) {}

namespace {

using OptionState =
    std::tuple<std::vector<std::string>, std::optional<std::string>, std::optional<std::string>,
               std::int64_t, std::string, bool, std::string, std::string, std::string>;

// Lists the raw values in the constructor's parameter order, which from_state relies on. quotes,
// ragged_rows and encoding_errors are all strings, so a swapped pair would compile and come back
// in the wrong member. The checked options are left out, as the constructor builds them again.
OptionState state_of(const OptionValues& values) {
  return {values.null_values,    values.encoding,       values.comment,
          values.skip_rows,      values.header_names,   values.auto_delimiter,
          values.quotes,         values.ragged_rows,    values.encoding_errors};
}

// Passes the tuple's elements to the constructor, so unpickled values are checked again. A new
// option needs the same place in the constructor, OptionState and state_of.
OptionValues from_state(const OptionState& state) {
  return std::make_from_tuple<OptionValues>(state);
}

using Schema = py::typing::Dict<py::str, py::str>;

Schema schema_to_python(const std::vector<std::pair<std::string, std::string>>& columns) {
  Schema result;
  // A Python dict keeps insertion order, so the schema lists its columns in the order they come
  // in.
  for (const auto& [name, type] : columns) result[py::str(name)] = py::str(type);
  return result;
}

}  // namespace

void register_reading(py::module_& module) {
  register_input_errors(module);
  // The raw values are not exposed as attributes: Python can construct the object, pickle it and
  // ask rewrites_input. Only quotes, ragged_rows and encoding_errors have defaults; the other six
  // arguments must be given.
  py::class_<OptionValues>(module, "ReadOptions",
                           "Checked reading options for messy files (see pelto.read_csv).")
      .def(py::init<std::vector<std::string>, std::optional<std::string>,
                    std::optional<std::string>, std::int64_t, std::string, bool, std::string,
                    std::string, std::string>(),
           py::arg("null_values"), py::arg("encoding"), py::arg("comment"), py::arg("skip_rows"),
           py::arg("header_names"), py::arg("auto_delimiter"), py::arg("quotes") = "field-start",
           py::arg("ragged_rows") = "error", py::arg("encoding_errors") = "strict")
      .def(
          "rewrites_input",
          [](const OptionValues& values) { return values.options.rewrites_input(); },
          "Whether the bytes read differ from the file's (decoding, lines left out).")
      .def(py::pickle(&state_of, &from_state));

  module.def(
      "read_csv",
      [](const std::string& path, const CsvConfig& config, const OptionValues& options,
         std::size_t parts, std::size_t threads) {
        // The lambda works on native values alone; Python objects are made after run_interruptible
        // has returned.
        OptionsFrame read = run_interruptible(
            [&] { return read_with_options(path, config, options.options, parts, threads); });
        // The frame is moved into the tuple rather than copied. The typed Tuple gives the
        // signature its element types: the frame, the number of wide rows and the lines of the
        // first few.
        return py::typing::Tuple<Frame, int, py::typing::List<int>>(
            py::make_tuple(std::move(read.frame), read.ragged.rows, read.ragged.first_lines));
      },
      py::arg("path"), py::arg("config"), py::arg("options"), py::arg("parts"), py::arg("threads"),
      "The frame of the file read with the options, in about `parts` byte ranges on up to "
      "`threads` threads; the number of rows wider than the header it kept going past, and the "
      "lines of the first few. Ctrl-C stops it.");
  module.def(
      "read_table",
      [](const std::string& path, const CsvConfig& config, const OptionValues& options,
         std::size_t parts, std::size_t threads) {
        // Follows read_csv step by step with a table in place of the frame; callers get the same
        // tuple layout from both, so change them together.
        OptionsTable read = run_interruptible(
            [&] { return read_table_with_options(path, config, options.options, parts, threads); });
        return py::typing::Tuple<TableData, int, py::typing::List<int>>(
            py::make_tuple(std::move(read.table), read.ragged.rows, read.ragged.first_lines));
      },
      py::arg("path"), py::arg("config"), py::arg("options"), py::arg("parts"), py::arg("threads"),
      "read_csv into a TableData: the same names, types, values, nulls, errors and ragged rows, "
      "text in blocks of the table's own. Ctrl-C stops it.");
  module.def(
      "scan_schema",
      [](const std::string& path, const CsvConfig& config, const OptionValues& options) {
        const OptionsSchema schema =
            run_interruptible([&] { return scan_with_options(path, config, options.options); });
        // The delimiter is a single char, so it is first made a string of length 1: a semicolon
        // gives a one-character str. All three parts become Python objects here, after the scan.
        return py::typing::Tuple<Schema, py::str, py::str>(
            py::make_tuple(schema_to_python(schema.columns),
                           py::str(std::string(1, schema.delimiter)),
                           py::str(encoding_name(schema.encoding))));
      },
      py::arg("path"), py::arg("config"), py::arg("options"),
      "Names and type names as the read gives them on the first records, the delimiter and the "
      "encoding read.");
  py::class_<MemoryFile>(module, "MemoryInput",
                         "Bytes held in memory under a path that every read opens like a file "
                         "(a bytes source or a stream read into it).")
      .def(py::init<>())
      .def(
          "append",
          [](MemoryFile& file, const py::buffer& bytes) {
            // info keeps the buffer held while append reads from it. Its size counts items, not
            // bytes, hence the product with itemsize: 4 items of 4 bytes append 16 bytes.
            const py::buffer_info info = bytes.request();
            file.append({static_cast<const char*>(info.ptr),
                         static_cast<std::size_t>(info.size * info.itemsize)});
          },
          py::arg("bytes"))
      .def_property_readonly("path", &MemoryFile::path)
      .def_property_readonly("size", &MemoryFile::size);
  module.def(
      "input_rewritten",
      [](const std::string& path, const OptionValues& options) {
        // The arguments are native values by now, so the call guard can release the lock for the
        // whole check. After a true result, offsets into the bytes read must not be applied to the
        // file itself.
        return input_rewritten(path, options.options);
      },
      py::arg("path"), py::arg("options"), py::call_guard<py::gil_scoped_release>(),
      "Whether the read goes through a rewritten copy of the input (compressed, decoded, lines "
      "left out), whose byte offsets are not the file's.");
}

}  // namespace pelto::native
