// The CSV writer: checks the frame, then formats row by row into one large buffer.
#include "csv/write/csv_writer.h"

#include <stdexcept>
#include <string_view>

#include "clean/temporal_text.h"
#include "core/cancellation.h"
#include "core/overloaded.h"
#include "csv/write/field_format.h"
#include "csv/write/write_errors.h"
#include "io/byte_order_mark.h"
#include "io/output_buffer.h"
#include "io/output_file.h"
#include "table/table_columns.h"

namespace pelto {

namespace {

using ColumnCursor = CsvWritePlan::ColumnCursor;

// These three characters carry the quoting and line structure of the output, so a delimiter equal
// to one of them would make field boundaries ambiguous. Both plan constructors call this before
// they build a cursor.
void check_delimiter(char delimiter) {
  if (delimiter == '"' || delimiter == '\r' || delimiter == '\n') {
    throw std::invalid_argument(kBadWriteDelimiter);
  }
}

// Also refuses storage shorter than its mask, so no row loop can read past a vector.
// Iterators and data pointers stay valid when a Column object moves; only the storage matters.
ColumnCursor cursor_of(const Column& column, std::uint64_t rows) {
  // This has to come first: the cursor takes its type from dtype(), while the visit below fills
  // the member that fits the stored vector. write_value picks the member by type, so a
  // disagreement would make it read a pointer that was never set.
  column.assert_type_consistency();
  const ColumnData& data = column.data();
  if (!column.holds_rows(rows)) {
    throw std::invalid_argument(kUnequalColumnLengths);
  }
  ColumnCursor cursor{.type = column.dtype(), .nulls = column.null_mask().begin()};
  // Sets just the member that matches the stored vector; the rest keep their defaults and must not
  // be read. With NoValue nothing is set.
  std::visit(Overloaded{
                 [](const NoValue&) {},
                 [&](const StringVector& texts) {
                   cursor.text = StringVectorCells(texts, column.null_mask());
                 },
                 [&cursor](const Int64Vector& values) { cursor.int64s = values.data(); },
                 [&cursor](const Float64Vector& values) { cursor.float64s = values.data(); },
                 [&cursor](const BoolVector& values) { cursor.bools = values.begin(); },
             },
             data);
  return cursor;
}

// Formats straight into the buffer's memory: each field reserves its worst-case size, is written
// through the raw pointer, and advance_to then reports the end actually reached. The buffer is
// held by reference and must outlive the writer.
class CsvTextWriter {
 public:
  CsvTextWriter(char delimiter, OutputBuffer& out)
      : quoting_(delimiter), delimiter_(delimiter), out_(out) {}

  void write_header(const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) out_.put(delimiter_);
      const std::string& name = names[i];
      char* field = out_.reserve(FieldQuoting::max_size(name.size()));
      // The reader drops a byte-order mark that opens the header line; quoted, it stays.
      const bool keeps_mark = i == 0 && name.starts_with(kByteOrderMark);
      out_.advance_to(keeps_mark ? quoting_.write_quoted(field, name)
                                 : quoting_.write(field, name));
    }
    // With no names there is no header line at all, rather than a blank one.
    if (!names.empty()) out_.put('\n');
  }

  void write_rows(const std::vector<ColumnCursor>& cursors, std::uint64_t rows) {
    // A line with one empty field is a blank line, which the reader skips: a null in a
    // one-column frame is written as "" to keep its row.
    const std::string_view null_field = cursors.size() == 1 ? "\"\"" : "";
    for (std::uint64_t row = 0; row < rows; ++row) {
      // Row 0 passes this test too, so a write already cancelled stops before its first row. The
      // exception leaves write_to before finish, and in write_to_file before commit.
      if (row % kRowsBetweenChecks == 0) throw_if_cancelled();
      for (std::size_t i = 0; i < cursors.size(); ++i) {
        if (i > 0) out_.put(delimiter_);
        const ColumnCursor& cursor = cursors[i];
        // The mask is tested before the value, so whatever the storage holds under a null never
        // reaches the output.
        if (cursor.nulls[row]) {
          out_.append(null_field);
        } else {
          write_value(cursor, row);
        }
      }
      out_.put('\n');
    }
  }

 private:
  void write_value(const ColumnCursor& cursor, std::uint64_t row) {
    switch (cursor.type) {
      case DType::STRING:
        // Text comes in two layouts: string vectors from a Column, and the text columns of a
        // TableData. The cursor holds one or the other, hence the second lookup with std::get.
        if (const auto* strings = std::get_if<StringVectorCells>(&cursor.text)) {
          return write_text(strings->text(row));
        }
        return write_text(std::get<TextColumnCells>(cursor.text).text(row));
      case DType::INT64:
        // Temporal text goes through write_text because its punctuation can equal the delimiter:
        // with '-' as delimiter, a date such as 2024-01-02 must be quoted or it would split into
        // three fields.
        if (cursor.temporal) {
          temporal_text_.clear();
          append_temporal_text(temporal_text_, cursor.int64s[row], *cursor.temporal);
          return write_text(temporal_text_);
        }
        return write_scalar([&](char* out) { return format_int64(out, cursor.int64s[row]); });
      case DType::FLOAT64:
        return write_scalar([&](char* out) { return format_float64(out, cursor.float64s[row]); });
      case DType::BOOL:
        return write_scalar([&](char* out) { return format_bool(out, cursor.bools[row]); });
      default:
        return;  // a NULL_TYPE column has no values: its cells are empty fields
    }
  }

  // An empty string that is not null becomes a pair of quotes, which keeps it distinct in the file
  // from the empty field of a null.
  void write_text(std::string_view text) {
    char* field = out_.reserve(FieldQuoting::max_size(text.size()));
    out_.advance_to(quoting_.write_nonempty(field, text));
  }

  template <typename Format>
  void write_scalar(Format format) {
    // Most delimiters cannot occur in a number or bool, so the value is formatted directly in the
    // output with no scan or copy.
    if (!quoting_.quotes_scalars()) {
      out_.advance_to(format(out_.reserve(kMaxScalarChars)));
      return;
    }
    // Here the value may need quotes, so it is formatted aside first and then copied. With '.' as
    // delimiter, 1.5 is written quoted while 15 stays bare.
    char text[kMaxScalarChars];
    const std::string_view formatted(text, static_cast<std::size_t>(format(text) - text));
    out_.advance_to(
        quoting_.write(out_.reserve(FieldQuoting::max_size(formatted.size())), formatted));
  }

  const FieldQuoting quoting_;
  const char delimiter_;
  OutputBuffer& out_;
  std::string temporal_text_;  // reused from cell to cell
};

}  // namespace

CsvWritePlan::CsvWritePlan(const Frame& frame, const CsvWriteOptions& options)
    : options_(options), names_(frame.column_names()), rows_(frame.num_rows()) {
  check_delimiter(options.delimiter);
  cursors_.reserve(frame.num_cols());
  for (const Column& column : frame.columns()) cursors_.push_back(cursor_of(column, rows_));
}

CsvWritePlan::CsvWritePlan(const TableData& table, const CsvWriteOptions& options)
    : options_(options), names_(table.column_names()), rows_(table.num_rows()) {
  check_delimiter(options.delimiter);
  cursors_.reserve(table.num_cols());
  for (const TableColumn& column : table.columns()) {
    if (const auto* text = std::get_if<TextColumn>(&column.storage)) {
      // A text column gets a mask built for it here, which the plan must own because the cursor
      // keeps only an iterator. Behind a shared_ptr the mask stays in place when text_nulls_ grows
      // or the plan is copied.
      const auto& nulls =
          text_nulls_.emplace_back(std::make_shared<const NullMask>(null_mask_of(*text)));
      cursors_.push_back(
          {.type = DType::STRING, .nulls = nulls->begin(), .text = TextColumnCells(*text)});
      continue;
    }
    ColumnCursor cursor = cursor_of(std::get<Column>(column.storage), rows_);
    // write_value looks at this only for INT64 columns.
    cursor.temporal = temporal_kind_of(column.type);
    cursors_.push_back(std::move(cursor));
  }
}

// finish runs only once every row has been formatted; an exception on the way skips it.
void CsvWritePlan::write_to(OutputBuffer& out) const {
  CsvTextWriter writer(options_.delimiter, out);
  if (options_.header) writer.write_header(names_);
  writer.write_rows(cursors_, rows_);
  out.finish();
}

void CsvWritePlan::write_to_fd(int fd, const std::string& label) const {
  OutputBuffer out(fd, label);
  write_to(out);
}

// The order matters: write_to finishes the buffer before commit, so the file is committed with all
// its bytes, and an exception skips the commit. The buffer is declared after the file and so
// destroyed first, while the descriptor still exists.
void CsvWritePlan::write_to_file(const std::string& path) const {
  OutputFile file(path);
  OutputBuffer out(file.fd(), path, Compressor::for_path(path));
  write_to(out);
  file.commit();
}

void write_csv(const Frame& frame, const std::string& path, const CsvWriteOptions& options) {
  CsvWritePlan(frame, options).write_to_file(path);  // a refused frame creates no file
}

}  // namespace pelto
