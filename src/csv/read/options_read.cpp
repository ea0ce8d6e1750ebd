// Reads with options.
#include "csv/read/options_read.h"

#include <algorithm>
#include <memory>
#include <span>

#include "clean/filter_rows.h"
#include "csv/delimiter_sniffing.h"
#include "csv/parallel/threaded_read.h"
#include "csv/read/frame_read.h"
#include "csv/read/input_lines.h"
#include "io/file_buffer.h"

namespace pelto {

namespace {

// The choice looks at the first records only; this many bytes hold far more than it needs.
constexpr std::size_t kSniffedBytes = std::size_t{1} << 20;

char sniffed_delimiter(const std::string& path) {
  FileBuffer head(path);
  while (head.bytes().size() < kSniffedBytes && head.read_more()) {
  }
  return sniff_delimiter(head.bytes(), head.at_end());
}

}  // namespace

[[noreturn]] void throw_too_wide(const OptionsRead& read, const WideRecords& wide) {
  const auto lines = read.lines_of_rows({wide.front().row});
  throw InputError(lines.empty() ? std::nullopt : std::optional(lines.front()),
                   too_wide(wide.front(), read.config().has_header));
}

CsvConfig OptionsRead::checked(CsvConfig config, const ReadOptions& options) {
  if (!options.auto_delimiter) check_against_delimiter(options, config.delimiter);
  return config;
}

OptionsRead::OptionsRead(const std::string& path, CsvConfig config, const ReadOptions& options,
                         std::size_t threads, Utf8Check utf8)
    : config_(checked(std::move(config), options)),
      input_(path, options, threads,
             options.auto_delimiter ? std::nullopt : std::optional(config_.delimiter), utf8),
      rules_(ReadRules::of(options)) {
  rules_.check_utf8 = input_.utf8_left_to_read();
  if (options.auto_delimiter) {
    const std::optional<char> chosen = input_.chosen_delimiter();
    config_.delimiter = chosen ? *chosen : sniffed_delimiter(input_.path());
    check_against_delimiter(options, config_.delimiter);
  }
}

std::uint64_t OptionsRead::line_at(std::uint64_t offset) const {
  return pelto::line_at(path(), offset) + input_.left_out().before(offset);
}

InputError OptionsRead::located(const CsvInputError& error) const {
  std::optional<std::uint64_t> line;
  if (error.offset()) line = line_at(*error.offset());
  return InputError(line, error.what());
}

std::vector<std::uint64_t> OptionsRead::lines_of_rows(
    const std::vector<std::uint64_t>& rows) const {
  return pelto::lines_of_rows(path(), rules_.special(config_.delimiter), config_.has_header, rows,
                              input_.left_out());
}

std::string too_wide(const WideRecord& record, bool has_header) {
  return std::to_string(record.fields) + " fields, " +
         (has_header ? "the header has " : "the first record has ") +
         std::to_string(record.columns);
}

namespace {

// One entry per row, false for the rows of `wide`.
std::unique_ptr<bool[]> kept_rows(std::size_t rows, const WideRecords& wide) {
  auto keep = std::make_unique<bool[]>(rows);
  std::fill_n(keep.get(), rows, true);
  for (const WideRecord& record : wide) keep[record.row] = false;
  return keep;
}

TableData without_rows(const TableData& table, const WideRecords& wide) {
  const std::size_t rows = table.num_rows();
  return table.filter(std::span<const bool>(kept_rows(rows, wide).get(), rows));
}

// The read with the options into a Frame or a TableData (`read_parts` reads the prepared
// input), with the ragged rows handled as the options say.
template <class Result, class ReadParts>
std::pair<Result, RaggedReport> read_prepared(const std::string& path, const CsvConfig& config,
                                              const ReadOptions& options, std::size_t threads,
                                              const ReadParts& read_parts) {
  // The read checks the text as it counts each run: a pass of its own would cost a read of the
  // whole file from memory.
  const OptionsRead read(path, config, options, threads, Utf8Check::BY_THE_READ);
  WideRecords wide;
  std::pair<Result, RaggedReport> result;
  try {
    result.first = read_parts(read, &wide);
  } catch (const CsvInputError& error) {
    throw read.located(error);
  }
  if (wide.empty()) return result;
  std::vector<std::uint64_t> rows;
  for (std::size_t i = 0; i < wide.size() && i < kReportedLines; ++i) rows.push_back(wide[i].row);
  if (read.rules().ragged_rows == RaggedRows::ERROR) throw_too_wide(read, wide);
  result.second.rows = wide.size();
  result.second.first_lines = read.lines_of_rows(rows);
  if (read.rules().ragged_rows == RaggedRows::SKIP) result.first = without_rows(result.first, wide);
  return result;
}

}  // namespace

Frame without_rows(const Frame& frame, const WideRecords& wide) {
  const std::size_t rows = frame.num_rows();
  return filter_rows(frame, std::span<const bool>(kept_rows(rows, wide).get(), rows));
}

OptionsFrame read_with_options(const std::string& path, const CsvConfig& config,
                               const ReadOptions& options, std::size_t parts, std::size_t threads) {
  auto [frame, ragged] = read_prepared<Frame>(
      path, config, options, threads, [&](const OptionsRead& read, WideRecords* wide) {
        return read_in_parts(read.path(), read.config(), parts, threads, read.rules(), wide);
      });
  return {std::move(frame), std::move(ragged)};
}

OptionsTable read_table_with_options(const std::string& path, const CsvConfig& config,
                                     const ReadOptions& options, std::size_t parts,
                                     std::size_t threads) {
  auto [table, ragged] = read_prepared<TableData>(
      path, config, options, threads, [&](const OptionsRead& read, WideRecords* wide) {
        return read_table_in_parts(read.path(), read.config(), parts, threads, read.rules(), wide);
      });
  return {std::move(table), std::move(ragged)};
}

OptionsSchema scan_with_options(const std::string& path, const CsvConfig& config,
                                const ReadOptions& options) {
  const OptionsRead read(path, config, options);
  WideRecords wide;
  auto columns = [&] {
    try {
      return scan_columns(read.path(), read.config(), read.rules(), true, &wide);
    } catch (const CsvInputError& error) {
      throw read.located(error);
    }
  }();
  // A schema of a file the read rejects would mislead.
  if (!wide.empty() && read.rules().ragged_rows == RaggedRows::ERROR) throw_too_wide(read, wide);
  return {std::move(columns), read.config().delimiter, read.encoding()};
}

}  // namespace pelto
