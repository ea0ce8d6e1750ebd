// Reads with options.
#include "csv/read/options_read.h"

#include <algorithm>
#include <memory>
#include <span>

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
                         std::size_t threads)
    : config_(checked(std::move(config), options)),
      input_(path, options, threads,
             options.auto_delimiter ? std::nullopt : std::optional(config_.delimiter)),
      rules_(ReadRules::of(options)) {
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

Frame without_rows(const Frame& frame, const WideRecords& wide) {
  const std::size_t rows = frame.num_rows();
  const auto keep = std::make_unique<bool[]>(rows);
  std::fill_n(keep.get(), rows, true);
  for (const WideRecord& record : wide) keep[record.row] = false;
  return filter_rows(frame, std::span<const bool>(keep.get(), rows));
}

namespace {

// The frame without the rows of `wide`, which the read skips. They take no part in the types
// either: where one typed a column otherwise (a skipped "x,2,3" makes "a" text), the kept rows
// are read again with the types of the kept rows alone. Only a read that skips rows pays for
// this, and only when it found some.
Frame without_skipped_rows(const OptionsRead& read, const Frame& frame, const WideRecords& wide) {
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
  for (std::size_t i = 0; i < columns.types.size() && i < frame.num_cols(); ++i)
    retyped = retyped || frame.column(i).dtype() != columns.types[i];
  if (!retyped) return without_rows(frame, wide);
  skipped.clear();
  const Frame again =
      read_partition(count_range(file, range, special), config, columns.names, columns.positions,
                     columns.types, {}, read.rules(), RaggedCheck{&skipped, header_width});
  return without_rows(again, skipped);
}

}  // namespace

OptionsFrame read_with_options(const std::string& path, const CsvConfig& config,
                               const ReadOptions& options, std::size_t parts, std::size_t threads) {
  const OptionsRead read(path, config, options, threads);
  WideRecords wide;
  OptionsFrame result;
  try {
    result.frame = read_in_parts(read.path(), read.config(), parts, threads, read.rules(), &wide);
  } catch (const CsvInputError& error) {
    throw read.located(error);
  }
  if (wide.empty()) return result;
  std::vector<std::uint64_t> rows;
  for (std::size_t i = 0; i < wide.size() && i < kReportedLines; ++i) rows.push_back(wide[i].row);
  if (read.rules().ragged_rows == RaggedRows::ERROR) throw_too_wide(read, wide);
  result.ragged.rows = wide.size();
  result.ragged.first_lines = read.lines_of_rows(rows);
  if (read.rules().ragged_rows == RaggedRows::SKIP)
    result.frame = without_skipped_rows(read, result.frame, wide);
  return result;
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
