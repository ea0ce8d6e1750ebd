// Reads a file record by record, pulling more blocks from the file only as far as needed.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "csv/record_walker.h"
#include "io/file_buffer.h"

namespace pelto {

struct RecordSpan {
  std::size_t begin;  // first byte of the record
  std::size_t end;    // end of its bytes, before the line end
  std::size_t next;   // where the following record starts
  bool blank;         // empty, or nothing but line-end bytes
};

class RecordCursor {
 public:
  // A UTF-8 byte-order mark at the very start of the file is not part of the first record.
  // Records end by the module's rule, or by the walker's rules for `special`'s dialect.
  explicit RecordCursor(FileBuffer& buffer);
  RecordCursor(FileBuffer& buffer, const SpecialBytes& special);

  // The next record, or nothing at the end of the input. Throws CsvInputError "Unterminated
  // quoted CSV record" when the input ends inside a quoted section, with the offset of the
  // field that opened it.
  std::optional<RecordSpan> next();

  // Where the next record starts.
  std::size_t position() const { return pos_; }
  // Goes on from `pos`, which must be a record start.
  void move_to(std::size_t pos) { pos_ = pos; }
  // The bytes the records returned so far are spans of.
  std::string_view bytes() const { return buffer_.bytes(); }

 private:
  FileBuffer& buffer_;
  // By the module's rule record ends do not depend on the delimiter: a quote "delimiter" skips
  // field boundaries.
  SpecialBytes record_bytes_{'"'};
  std::size_t pos_ = 0;
};

// Walks the fields of a record returned by the cursor.
template <class OnField>
void walk_fields(std::string_view data, const RecordSpan& record, const SpecialBytes& special,
                 OnField&& on_field) {
  if (!record.blank) walk_record(data.substr(0, record.next), record.begin, special, on_field);
}

}  // namespace pelto
