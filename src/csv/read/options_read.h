// Reads with ReadOptions, the entry of every read of the pelto package (one thread, several
// threads, schema scans, Dask partitions): the options are checked before the file is opened,
// the input is prepared (decoded, lines left out), the delimiter is chosen when asked, and the
// reader's own paths then run over the prepared input with the null markers and header naming.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/frame.h"
#include "csv/csv_config.h"
#include "csv/csv_errors.h"
#include "csv/read/prepared_input.h"
#include "csv/read/read_rules.h"
#include "csv/read/table_passes.h"
#include "csv/read_options.h"
#include "table/table_data.h"

namespace pelto {

class OptionsRead {
 public:
  // Throws std::invalid_argument for a comment character or marker equal to the delimiter
  // (before the file is opened when the delimiter is given), and what PreparedInput throws.
  // The input is checked on up to `threads` threads.
  // With Utf8Check::BY_THE_READ, rules() may have the read check the text (check_utf8).
  OptionsRead(const std::string& path, CsvConfig config, const ReadOptions& options,
              std::size_t threads = 1, Utf8Check utf8 = Utf8Check::BEFORE_THE_READ);

  // What the reader's paths read: the prepared input, the config with the delimiter settled.
  const std::string& path() const { return input_.path(); }
  const CsvConfig& config() const { return config_; }
  const ReadRules& rules() const { return rules_; }
  TextEncoding encoding() const { return input_.encoding(); }

  // The line of the file as the user has it where the prepared input's byte `offset` is.
  std::uint64_t line_at(std::uint64_t offset) const;
  // `error` with the line of its offset, where it has one.
  InputError located(const CsvInputError& error) const;
  // The lines where the data records at `rows` (ascending) start.
  std::vector<std::uint64_t> lines_of_rows(const std::vector<std::uint64_t>& rows) const;

 private:
  static CsvConfig checked(CsvConfig config, const ReadOptions& options);

  CsvConfig config_;
  PreparedInput input_;
  ReadRules rules_;
};

// Rows wider than the header that a read kept going past: how many, and the lines of the first
// few.
struct RaggedReport {
  std::uint64_t rows = 0;
  std::vector<std::uint64_t> first_lines;
};
inline constexpr std::size_t kReportedLines = 5;

struct OptionsFrame {
  Frame frame;
  RaggedReport ragged;
};

// "4 fields, the header has 3" (or "the first record has 3", without a header).
std::string too_wide(const WideRecord& record, bool has_header);
// Throws the InputError of the first record of `wide` (not empty), naming its line.
[[noreturn]] void throw_too_wide(const OptionsRead& read, const WideRecords& wide);
// The frame or table without the rows of `wide`.
Frame without_rows(const Frame& frame, const WideRecords& wide);
TableData without_rows(const TableData& table, const WideRecords& wide);

// The frame of the file read with the options, on up to `threads` threads in about `parts`
// byte ranges (one plain read when parts is below 2). Faults of the input throw InputError
// with their line: a record wider than the header with RaggedRows::ERROR ("4 fields, the
// header has 3"), an open quote at the end (the line where its field starts), a bad header.
OptionsFrame read_with_options(const std::string& path, const CsvConfig& config,
                               const ReadOptions& options, std::size_t parts, std::size_t threads);

// read_with_options into the package's table: the same names, types, values, nulls, errors
// and ragged rows; text in blocks each column owns.
struct OptionsTable {
  TableData table;
  RaggedReport ragged;
};
OptionsTable read_table_with_options(const std::string& path, const CsvConfig& config,
                                     const ReadOptions& options, std::size_t parts,
                                     std::size_t threads);

// Names and type names as a read with the options would give them on the first records, and the
// delimiter used.
struct OptionsSchema {
  std::vector<std::pair<std::string, std::string>> columns;
  char delimiter;
  TextEncoding encoding;
};
OptionsSchema scan_with_options(const std::string& path, const CsvConfig& config,
                                const ReadOptions& options);

}  // namespace pelto
