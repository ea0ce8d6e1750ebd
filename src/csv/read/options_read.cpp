// Reads with options.
#include "csv/read/options_read.h"

#include <algorithm>
#include <memory>
#include <span>
#include <type_traits>

#include "clean/filter_rows.h"
#include "csv/delimiter_sniffing.h"
#include "csv/parallel/byte_range_read.h"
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
  // Stops at the first fill that reaches kSniffedBytes, or at the end of a shorter file.
  while (head.bytes().size() < kSniffedBytes && head.read_more()) {
  }
  // The head may break off inside a record, so the sniffer is also told whether the text ends
  // here.
  return sniff_delimiter(head.bytes(), head.at_end());
}

}  // namespace

[[noreturn]] void throw_too_wide(const OptionsRead& read, const WideRecords& wide) {
  // Finding the line takes another pass over the file, so just the first wide record is looked up.
  // If that pass no longer reaches the row, the error carries no line.
  const auto lines = read.lines_of_rows({wide.front().row});
  throw InputError(lines.empty() ? std::nullopt : std::optional(lines.front()),
                   too_wide(wide.front(), read.config().has_header));
}

CsvConfig OptionsRead::checked(CsvConfig config, const ReadOptions& options) {
  // An automatic delimiter is not known yet; the constructor checks the options against it once it
  // is chosen.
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
  // An error without an offset keeps its message and gets no line.
  if (error.offset()) line = line_at(*error.offset());
  return InputError(line, error.what());
}

std::vector<std::uint64_t> OptionsRead::lines_of_rows(
    const std::vector<std::uint64_t>& rows) const {
  return pelto::lines_of_rows(path(), rules_.special(config_.delimiter), config_.has_header, rows,
                              input_.left_out());
}

std::string too_wide(const WideRecord& record, bool has_header) {
  // A record of 5 fields under a header of 3 gives "5 fields, the header has 3".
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

DType storage_type_at(const Frame& frame, std::size_t i) {
  return frame.column(i).dtype();
}
DType storage_type_at(const TableData& table, std::size_t i) {
  return storage_type_of(table.column(i).type);
}

// The result without the rows of `wide`, which the read skips. They take no part in the types
// either: where one typed a column otherwise (a skipped "x,2,3" makes "a" text), the kept rows
// are read again with the types of the kept rows alone. Only a read that skips rows pays for
// this, and only when it found some.
template <class Result>
Result without_skipped_rows(const OptionsRead& read, const Result& result,
                            const WideRecords& wide) {
  FileBuffer file(read.path());
  const CsvConfig& config = read.config();
  const FileHead head = read_file_head(file, config, read.rules());
  const SpecialBytes special = read.rules().special(config.delimiter);
  PartitionRange range{head.data_start, head.size};
  if (config.nrows) {
    range.end =
        record_offset(read.path(), special, head.data_start, *config.nrows).value_or(head.size);
  }
  const std::size_t header_width = wide.front().columns;
  WideRecords skipped;
  const PartitionTypes kept_types = infer_partition_types(file, config, range, read.rules(),
                                                          WideFold{&skipped, header_width, true});
  const RangeColumns columns = columns_of_ranges(head.names, config, {kept_types});
  bool retyped = false;
  for (std::size_t i = 0; i < columns.types.size() && i < result.num_cols(); ++i)
    retyped = retyped || storage_type_at(result, i) != columns.types[i];
  if (!retyped) return without_rows(result, wide);
  skipped.clear();
  const Frame again =
      read_partition(count_range(file, range, special), config, columns.names, columns.positions,
                     columns.types, {}, read.rules(), RaggedCheck{&skipped, header_width});
  // Rare (rows skipped and a type changed by them): a table takes the frame's columns.
  if constexpr (std::is_same_v<Result, TableData>) {
    return without_rows(TableData::from_frame(again), skipped);
  } else {
    return without_rows(again, skipped);
  }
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
  if (read.rules().ragged_rows == RaggedRows::SKIP)
    result.first = without_skipped_rows(read, result.first, wide);
  return result;
}

}  // namespace

Frame without_rows(const Frame& frame, const WideRecords& wide) {
  const std::size_t rows = frame.num_rows();
  return filter_rows(frame, std::span<const bool>(kept_rows(rows, wide).get(), rows));
}

TableData without_rows(const TableData& table, const WideRecords& wide) {
  const std::size_t rows = table.num_rows();
  return table.filter(std::span<const bool>(kept_rows(rows, wide).get(), rows));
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
  // The lambda lets columns be initialised from inside a try block.
  auto columns = [&] {
    try {
      return scan_columns(read.path(), read.config(), read.rules(), true, &wide);
    } catch (const CsvInputError& error) {
      throw read.located(error);
    }
  }();
  // A schema of a file the read rejects would mislead.
  if (!wide.empty() && read.rules().ragged_rows == RaggedRows::ERROR) throw_too_wide(read, wide);
  // The delimiter comes from the read's config, not the caller's, so an automatic choice is
  // reported.
  return {std::move(columns), read.config().delimiter, read.encoding()};
}

}  // namespace pelto
