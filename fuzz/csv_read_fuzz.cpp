// The CSV reader end to end on arbitrary bytes and options, against the plain reading.
//
// Input: eight option bytes, then the file's bytes.
//   0  the delimiter byte
//   1  flags: 1 has_header, 2 trim_headers, 4 nrows given, 8 usecols given
//   2  nrows
//   3  number of usecols entries (low two bits)
//   4-6 each entry: a column position (modulo the column count plus one; the extra one names
//       no column)
//   7  unused, kept for seeds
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

constexpr std::size_t kOptionBytes = 8;

struct Outcome {
  bool failed = false;
  std::string message;
};

std::vector<std::string> chosen_usecols(const std::uint8_t* options,
                                        const std::vector<std::string>& names) {
  std::vector<std::string> usecols;
  const std::size_t count = options[3] & 3;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t pick = options[4 + i] % (names.size() + 1);
    usecols.push_back(pick < names.size() ? names[pick] : std::string("no such column"));
  }
  return usecols;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kOptionBytes) return 0;
  const std::uint8_t* options = data;
  const std::string bytes(reinterpret_cast<const char*>(data + kOptionBytes), size - kOptionBytes);

  CsvConfig config;
  config.delimiter = static_cast<char>(options[0]);
  config.has_header = (options[1] & 1) != 0;
  config.trim_headers = (options[1] & 2) != 0;
  if (options[1] & 4) config.nrows = options[2];

  // The names decide what usecols can name; a failing plain read fails the same either way.
  std::vector<std::string> names;
  try {
    names = plain::read(bytes, config).names;
  } catch (const std::runtime_error&) {
  }
  if (options[1] & 8) config.usecols = chosen_usecols(options, names);

  Outcome expected_outcome;
  plain::PlainTable expected;
  try {
    expected = plain::read(bytes, config);
  } catch (const std::runtime_error& error) {
    expected_outcome = {true, error.what()};
  }

  const fuzz::MemoryFile file(bytes);
  const CsvReader reader(config);
  try {
    const Frame frame = reader.read(file.path());
    check(!expected_outcome.failed, "read succeeded; plain read failed with",
          expected_outcome.message);
    fuzz::expect_same_table(frame, expected);
  } catch (const std::runtime_error& error) {
    check(expected_outcome.failed, "read failed; plain read succeeded:", error.what());
    check(expected_outcome.message == error.what(), expected_outcome.message, error.what());
  }

  // The schema scan takes the first record as the header whatever has_header says.
  Outcome expected_scan_outcome;
  std::vector<std::pair<std::string, std::string>> expected_schema;
  try {
    expected_schema = plain::scan_schema(bytes, config);
  } catch (const std::runtime_error& error) {
    expected_scan_outcome = {true, error.what()};
  }
  try {
    check(reader.scan_schema(file.path()) == expected_schema, "schema");
    check(!expected_scan_outcome.failed, "scan succeeded; plain scan failed with",
          expected_scan_outcome.message);
  } catch (const std::runtime_error& error) {
    check(expected_scan_outcome.message == error.what(), expected_scan_outcome.message,
          error.what());
  }
  return 0;
}
