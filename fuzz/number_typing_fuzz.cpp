// Field typing and value parsing on arbitrary text, against the C library and the error rules
// of std::stoll / std::stod, bit for bit. The whole input is one field text (NUL bytes too).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "csv/read/csv_reader.h"
#include "fuzz_support.h"
#include "plain_csv.h"
#include "table_check.h"

namespace {

using namespace pelto;
using fuzz::check;

// std::stoll: no digits or out of range throws; either is a null.
CellValue by_stoll(const std::string& text) {
  try {
    return static_cast<std::int64_t>(std::stoll(text));
  } catch (const std::invalid_argument&) {
    return NoValue{};
  } catch (const std::out_of_range&) {
    return NoValue{};
  }
}

// std::stod throws out_of_range for every range error; only an overflow is a null, while an
// underflow keeps the value strtod gives.
CellValue by_stod(const std::string& text) {
  try {
    return std::stod(text);
  } catch (const std::invalid_argument&) {
    return NoValue{};
  } catch (const std::out_of_range&) {
    double value = 0;
    plain::c_strtod(text, value);
    if (std::isinf(value)) return NoValue{};
    return value;
  }
}

void expect_same(const CellValue& got, const CellValue& want, const char* what) {
  if (!fuzz::same_cell(got, want)) {
    fuzz::fail(what, fuzz::describe(got) + " vs " + fuzz::describe(want));
  }
}

// The text as a field of a one-column file, alone and next to other numbers, so the reader's
// own number paths and its type changes midway are checked too.
void check_as_column(const std::string& text) {
  if (text.find_first_of(std::string("\"\n\r,", 4)) != std::string::npos) return;
  if (text.empty()) return;
  const CsvReader reader{CsvConfig{}};
  for (const char* const rows : {"%\n", "%\n1\n", "1\n%\n", "-0\n%\n", "0.5\n%\n1\n"}) {
    std::string data = "x\n";
    for (const char* p = rows; *p != '\0'; ++p) data += *p == '%' ? text : std::string(1, *p);
    const fuzz::MemoryFile file(data);
    fuzz::expect_same_table(reader.read(file.path()), plain::read(data, CsvConfig{}));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const DType type = CsvReader::infer_type(text);
  check(type == plain::infer_type(text), "infer_type", dtype_name(type));

  for (const DType target :
       {DType::STRING, DType::INT64, DType::FLOAT64, DType::BOOL, DType::NULL_TYPE}) {
    expect_same(CsvReader::parse_value(text, target), plain::parse_value(text, target),
                "parse_value against strtoll/strtod");
  }
  if (!text.empty()) {
    expect_same(CsvReader::parse_value(text, DType::INT64), by_stoll(text), "stoll rules");
    expect_same(CsvReader::parse_value(text, DType::FLOAT64), by_stod(text), "stod rules");
  }
  expect_same(CsvReader::parse_value(text, static_cast<DType>(7)), NoValue{}, "invalid type");

  // A field typed INT64 always parses; one typed FLOAT64 fails only by overflowing.
  if (type == DType::INT64) {
    check(CsvReader::parse_value(text, DType::INT64).index() == CELL_INT64, "INT64 field parses");
  }
  if (type == DType::FLOAT64) {
    const CellValue value = CsvReader::parse_value(text, DType::FLOAT64);
    double wide = 0;
    plain::c_strtod(text, wide);
    check(value.index() == CELL_FLOAT64 || std::isinf(wide), "FLOAT64 field parses");
  }
  check_as_column(text);
  return 0;
}
