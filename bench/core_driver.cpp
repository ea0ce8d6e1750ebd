// One reading or cleaning operation of the core library on one file, timed, for comparing two
// builds of the library side by side (wall time pinned to one core, or instruction counts under
// callgrind, which counts only the operation itself). Builds against the library's headers
// whichever tree they come from:
//   g++ -std=c++20 -O2 -I<tree>/src bench/core_driver.cpp <build>/libpelto_core.a -o driver
//   driver <operation> <file.csv> [repeat]
// Operations: read, read_threads, read_options (no options), read_na (null marker NA),
// read_latin1, read_utf16 (one thread with those reading options), drop_duplicates,
// drop_duplicates_last, drop_duplicates_none, strip_whitespace, normalize_case, fill_nulls,
// drop_nulls, cast_types.
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "clean/transforms.h"
#if __has_include("csv/read/csv_reader.h")
#include "csv/parallel/threaded_read.h"
#include "csv/read/csv_reader.h"
#include "csv/read/options_read.h"
#else
#include "csv/csv_reader.h"
#include "csv/parted_read.h"
#endif

namespace {

using namespace pelto;

using Operation = std::function<std::size_t(const std::string&, const Frame&)>;

#if __has_include("csv/read/options_read.h")
Operation read_with(ReadOptions options) {
  return [options](const std::string& path, const Frame&) {
    return read_with_options(path, CsvConfig{}, options, 1, 1).frame.num_rows();
  };
}
#endif

const std::map<std::string, Operation>& operations() {
  static const std::map<std::string, Operation> table {
    {"read", [](const std::string& path,
                const Frame&) { return CsvReader(CsvConfig{}).read(path).num_rows(); }},
        {"read_threads",
         [](const std::string& path, const Frame&) {
           return read_in_parts(path, CsvConfig{}, 2, 2).num_rows();
         }},
#if __has_include("csv/read/options_read.h")
        {"read_options", read_with({})}, {"read_na", read_with({.null_values = {"NA"}})},
        {"read_latin1", read_with({.encoding = TextEncoding::LATIN1})},
        {"read_utf16", read_with({.encoding = TextEncoding::UTF16})},
#endif
        {"drop_duplicates",
         [](const std::string&, const Frame& frame) {
           return drop_duplicates(frame, std::nullopt, "first").num_rows();
         }},
        {"drop_duplicates_last",
         [](const std::string&, const Frame& frame) {
           return drop_duplicates(frame, std::nullopt, "last").num_rows();
         }},
        {"drop_duplicates_none",
         [](const std::string&, const Frame& frame) {
           return drop_duplicates(frame, std::nullopt, "none").num_rows();
         }},
        {"strip_whitespace",
         [](const std::string&, const Frame& frame) {
           return strip_whitespace(frame, std::nullopt).num_rows();
         }},
        {"normalize_case",
         [](const std::string&, const Frame& frame) {
           return normalize_case(frame, std::nullopt, "lower").num_rows();
         }},
        {"fill_nulls",
         [](const std::string&, const Frame& frame) {
           std::vector<std::string> text;  // a text fill value fits text columns only
           for (const Column& column : frame.columns())
             if (column.dtype() == DType::STRING) text.push_back(column.name());
           return fill_nulls(frame, CellValue{std::string("x")}, text).num_rows();
         }},
        {"drop_nulls",
         [](const std::string&, const Frame& frame) {
           return drop_nulls(frame, std::nullopt).num_rows();
         }},
        {"cast_types", [](const std::string&, const Frame& frame) {
           ColumnMapping mapping;
           for (const auto& name : frame.column_names()) mapping[name] = "string";
           return cast_types(frame, mapping).num_rows();
         }},
  };
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || !operations().contains(argv[1])) {
    std::fprintf(stderr, "usage: %s <operation> <file.csv> [repeat]\n", argv[0]);
    return 2;
  }
  const std::string operation = argv[1];
  const std::string path = argv[2];
  const int repeat = argc > 3 ? std::atoi(argv[3]) : 1;
  // Transforms start from a frame read beforehand, outside the counted and timed part.
  const bool reads = operation.starts_with("read");
  const Frame frame = reads ? Frame() : CsvReader(CsvConfig{}).read(path);
  double best = 1e300;
  std::size_t rows = 0;
  for (int i = 0; i < repeat; ++i) {
    const auto start = std::chrono::steady_clock::now();
    CALLGRIND_START_INSTRUMENTATION;
    rows = operations().at(operation)(path, frame);
    CALLGRIND_STOP_INSTRUMENTATION;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  std::printf("%s %zu rows %.4f s\n", operation.c_str(), rows, best);
  return 0;
}
