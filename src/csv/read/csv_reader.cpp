// CsvReader: the typing members and reading a whole file into a frame.
#include "csv/read/csv_reader.h"

#include <stdexcept>

#include "csv/field_text.h"
#include "csv/header.h"
#include "csv/read/column_selection.h"
#include "csv/read/file_chunks.h"
#include "csv/read/frame_read.h"
#include "csv/read/table_passes.h"
#include "csv/read/type_inference.h"
#include "csv/read/utf8_fault.h"
#include "csv/read/value_parsing.h"
#include "csv/record_cursor.h"
#include "io/file_buffer.h"

namespace pelto {

namespace {

// Where the data of the first `nrows` non-blank records ends. As when reading record by
// record, one more record is read after the limit, so an open quote there still fails.
std::size_t end_of_first_rows(RecordCursor& cursor, std::uint64_t nrows) {
  std::uint64_t kept = 0;
  std::size_t end = cursor.position();
  while (const auto record = cursor.next()) {
    if (kept == nrows) break;
    if (record->blank) continue;
    ++kept;
    end = record->next;
  }
  return end;
}

// Result columns in selection order; a position selected twice gives a copy of its column.
template <class Output>
std::vector<Output> in_selection_order(std::vector<Output> slot_columns, const FieldSlots& slots,
                                       const std::vector<std::size_t>& selection) {
  std::vector<Output> columns;
  columns.reserve(selection.size());
  std::vector<std::size_t> first_use(slot_columns.size(), selection.size());
  for (const std::size_t position : selection) {
    const std::uint32_t slot = slots.slot(position);
    if (first_use[slot] == selection.size()) {
      first_use[slot] = columns.size();
      columns.push_back(std::move(slot_columns[slot]));
    } else {
      columns.push_back(columns[first_use[slot]]);
    }
  }
  return columns;
}

}  // namespace

std::vector<std::string> CsvReader::parse_line(const std::string& record) const {
  return split_record(record, config_.delimiter);
}

DType CsvReader::infer_type(const std::string& text) {
  return infer_field_type(text);
}

DType CsvReader::promote_type(DType a, DType b) {
  return promote(a, b);
}

CellValue CsvReader::parse_value(const std::string& text, DType type) {
  return parse_field_value(text, type);
}

Frame CsvReader::read(const std::string& path) const {
  return read_frame(path, config_, ReadRules{});
}

namespace {

template <class Output>
struct FileColumns {
  std::vector<Output> columns;
  std::uint64_t rows = 0;
};

// The whole-file read, its columns built by `read` (read_columns or read_table_columns).
template <class Output, class ReadColumns>
FileColumns<Output> read_file_columns(const std::string& path, const CsvConfig& config,
                                      const ReadRules& rules, WideRecords* wide,
                                      const ReadColumns& read) {
  FileBuffer buffer(path);
  const SpecialBytes special = rules.special(config.delimiter);
  RecordCursor cursor(buffer, special);

  std::vector<std::string> names;
  if (config.has_header) {
    names = read_header(cursor, buffer, special, config.trim_headers, rules.header_names);
  }
  const std::size_t start = cursor.position();
  // A regular file is read in runs of records (in place through a mapping, or through a small
  // buffer), so its bytes never take memory (or page faults) all at once. Anything else, or the
  // first nrows records, is held.
  const bool held = config.nrows || !buffer.rereadable();
  std::size_t end = 0;
  if (config.nrows) {
    end = end_of_first_rows(cursor, *config.nrows);
  } else if (held) {
    buffer.read_all();
    end = buffer.bytes().size();
  }
  const DataRegion region{buffer.bytes().substr(0, end), start, special};

  if (!config.has_header) {
    RecordCursor probe = cursor;
    const auto width = held ? first_record_width(region) : first_record_width(probe, special);
    names = column_names(false, {}, width);
    validate_header(names);
  }

  const ColumnSelection selection = select_columns(names, config.usecols);
  const FieldSlots slots(selection.positions);
  std::vector<Output> slot_columns;
  std::uint64_t rows = 0;
  if (held) {
    if (rules.check_utf8) check_utf8_text(region.data);
    rows = count_rows(region);  // reads to the end before "not found"
    selection.throw_if_missing();
    ColumnReadOptions options;
    options.buffer = &buffer;
    options.null_markers = &rules.null_markers;
    options.wide = wide;
    options.max_fields = names.size();
    slot_columns =
        read([&region](const auto& on_region) { on_region(region); }, slots, rows, names, options);
  } else {
    FileChunks chunks(buffer, start, FileChunks::kFileEnd, special);
    if (rules.check_utf8) chunks.check_utf8_from(0);  // the header's bytes too
    rows = chunks.count_records();
    selection.throw_if_missing();
    ColumnReadOptions options;
    options.null_markers = &rules.null_markers;
    options.wide = wide;
    options.max_fields = names.size();
    slot_columns = read([&](const auto& on_region) { chunks.walk(special, on_region); }, slots,
                        rows, names, options);
  }
  return {in_selection_order(std::move(slot_columns), slots, selection.positions), rows};
}

}  // namespace

Frame read_frame(const std::string& path, const CsvConfig& config, const ReadRules& rules,
                 WideRecords* wide) {
  return Frame(read_file_columns<Column>(path, config, rules, wide, FrameColumnReads{}).columns);
}

TableData read_table(const std::string& path, const CsvConfig& config, const ReadRules& rules,
                     WideRecords* wide) {
  FileColumns<TableColumn> read_columns =
      read_file_columns<TableColumn>(path, config, rules, wide, TableColumnReads{});
  // A read of no columns has no rows, as its Frame has none.
  const std::uint64_t rows = read_columns.columns.empty() ? 0 : read_columns.rows;
  return TableData(std::move(read_columns.columns), rows);
}

}  // namespace pelto
